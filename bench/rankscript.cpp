// The English lines that the ranking fixtures insert into ROM-like bytes: dialogue, menus, item
// names, battle and shop messages, signs, written for these fixtures, one line each.
#include "rankfixtures.h"

namespace quorvel {

// The view refers to a string literal, so it stays valid for the whole run. `makeRankFixture` cuts
// it after line ends: with 4 regions the first cut follows the first '\n' found from a quarter of
// the length on. It aborts if a run in the chosen encoding doesn't fit its slice of the file, so a
// longer script may need larger fixtures. Editing a line can also shift the cuts and the offsets
// at which runs are placed, even with the same seed.
std::string_view rankScript() {
  // Everything up to the closing delimiter is script, including indentation, repeated blanks and
  // anything meant as a comment. The text starts right after the opening parenthesis, so there is
  // no empty first line, and the delimiter stands on its own line so that the last line also ends
  // in '\n'. Use only letters, digits, spaces, line ends and kScriptSymbols: `encode` aborts on
  // any other character, such as a slash or a percent sign. Quotes need no escape, but a closing
  // parenthesis directly followed by a double quote would end the literal.
  return R"(NEW GAME
CONTINUE
OPTIONS
Press START to begin.
Choose a file to load.
File 1   Empty
File 2   Empty
File 3   Empty
Are you sure you want to erase this file?
Yes
No
Saving. Do not turn off the power.
Your journey has been saved.
The save data is damaged and cannot be loaded.
Text speed: Slow  Normal  Fast
Sound: Stereo  Mono
Battle mode: Active  Wait
Window color
Button layout
Return to title screen?
ITEMS
MAGIC
EQUIP
STATUS
ORDER
CONFIG
SAVE
QUIT
Use
Sort
Drop
Rare items
Potion
Hi-Potion
Elixir
Ether
Phoenix Plume
Antidote
Eye Drops
Smelling Salts
Tent
Cottage
Bronze Sword
Iron Sword
Silver Blade
Knight's Lance
Oak Staff
Rune Staff
Hunting Bow
Long Bow
Leather Cap
Iron Helm
Cotton Robe
Chain Mail
Mythril Vest
Wooden Shield
Tower Shield
Speed Boots
Power Ring
Amber Charm
Old Map
Rusty Key
Lantern
Fishing Rod
Strength
Agility
Vitality
Magic Power
Defense
Evasion
Level
Experience
Next level
Gold
Attack
Defend
Flee
Item
Skill
Fire
Blizzard
Thunder
Cure
Heal
Protect
Silence
Sleep
Haste
Slow
A wild slime appears!
Three goblins block the road!
Arlo attacks!
Mira casts Fire.
The bat takes 14 damage.
Critical hit!
The attack missed.
Tovin is poisoned.
Mira recovers 120 HP.
The enemy is asleep.
You cannot escape!
You got away safely.
The goblins were defeated.
Each member gains 38 experience points.
You found 25 gold.
Arlo reached level 5!
Strength went up by 2.
Mira learned a new spell: Blizzard.
All of your party has fallen.
The light fades...
Welcome to Brindle, traveler.
This is a quiet village. Nothing much happens here.
The well in the square has been dry since spring.
My son went into the forest and never came back.
Please, if you see him, tell him to come home.
Have you heard? The bridge to the east has collapsed.
The mayor lives in the big house on the hill.
Don't go near the old mill at night.
They say a ghost walks the upper floor.
I used to be an adventurer, but my knees are not what they were.
Buy something or get out of my shop!
Welcome! What can I do for you?
Buy
Sell
Exit
How many?
That will be 60 gold. Is that all right?
You don't have enough gold.
Thank you! Come again.
You can't carry any more of that.
Would you like to rest? It costs 10 gold for the night.
Sleep well, travelers.
Good morning! Safe travels.
The inn is full tonight, I'm afraid.
ARLO: Mira, wake up. Something is wrong.
MIRA: What is it? It's still dark outside.
ARLO: The bells. Listen. They only ring like that for a fire.
MIRA: Then we have to hurry. Grab your sword.
TOVIN: Wait for me! I'm coming too.
ARLO: Tovin, stay here and watch the gate.
TOVIN: Why do I always have to watch the gate?
MIRA: Because you always fall asleep when you watch it.
ELDER: Children, come inside. The smoke is thick tonight.
ELDER: Long ago, the tower in the north held a crystal of light.
ELDER: When the crystal cracked, the winters grew longer.
ELDER: Some say a king broke it. Others say it broke by itself.
ELDER: I believe the truth is somewhere in between.
ARLO: Then we will find the tower and see for ourselves.
ELDER: You are brave, but bravery is not the same as wisdom.
ELDER: Take this map. It belonged to your father.
You received the Old Map.
MIRA: Your father? You never told me he was a traveler.
ARLO: I never knew. He left when I was small.
The door is locked.
The door is locked. Perhaps a key would help.
You used the Rusty Key. The door creaks open.
There is nothing here.
You found a Potion!
The chest is empty.
A strange stone. Words are carved on its face.
"Only those who carry light may pass."
The path ahead is blocked by fallen rocks.
Something glitters in the water.
It is too dark to see. You need a light.
The lantern flickers and goes out.
A cold wind blows through the cracks.
North: Brindle Village
South: Marsh of Reeds
East: Ruined Bridge
West: Hollow Woods
Danger! Falling rocks.
Keep out. By order of the mayor.
Fresh bread every morning.
Rooms for rent. Ask inside.
GUARD: Halt! State your business.
GUARD: The road is closed until the bridge is repaired.
GUARD: Orders from the capital. Nobody passes.
MIRA: Can't we just swim across?
GUARD: If you want to feed the fish, be my guest.
TOVIN: I vote we don't feed the fish.
MERCHANT: Psst. Over here. I know another way across.
MERCHANT: For a small fee, of course.
ARLO: How small?
MERCHANT: Two hundred gold. A bargain, really.
MIRA: That is robbery.
MERCHANT: That is business, my dear.
Pay the merchant 200 gold?
The merchant counts the coins twice and grins.
MERCHANT: Follow the river until you see a crooked tree. Then dig.
TOVIN: Dig? Nobody said anything about digging.
The ground gives way beneath your feet!
You fell into an underground cave.
MIRA: Is everyone all right?
TOVIN: I landed on something soft. Please tell me it was moss.
ARLO: It was not moss.
A giant toad croaks angrily.
The toad swallows Tovin whole!
Tovin escaped from the toad's mouth.
TOVIN: I am never eating frog legs again.
Deep in the cave, a faint blue light shines.
MIRA: Do you feel that? The air is warm here.
ARLO: There is a spring ahead. The water is glowing.
Your party drinks from the spring.
HP and MP fully restored.
A voice echoes in the dark.
VOICE: Who disturbs the sleep of the guardian?
ARLO: We mean no harm. We seek the tower in the north.
VOICE: Many have sought it. Few have returned.
VOICE: Prove your strength, and I will show you the way.
The guardian awakens!
The guardian is defeated.
VOICE: You fight well. Take this charm, and go with care.
You received the Amber Charm.
MIRA: The charm is warm. It feels like it is breathing.
TOVIN: Please stop saying things like that.
Chapter 2: The Frozen Road
Snow falls over the mountain pass.
The wind is freezing. Your party loses 5 HP each step.
Equip warm clothing to resist the cold.
An old hermit lives in a hut by the lake.
HERMIT: Visitors? Nobody has visited me in eleven years.
HERMIT: Sit, sit. Would you like some tea? It is made from pine needles.
TOVIN: It tastes like a tree.
HERMIT: That is because it is a tree.
HERMIT: The tower, you say? I have seen its shadow on clear nights.
HERMIT: The ice bridge will carry you, but only at dawn.
HERMIT: At noon the ice grows thin, and at night the wolves hunt.
ARLO: Then we leave before sunrise.
HERMIT: Wise boy. Your father said the same thing, once.
ARLO: You knew my father?
HERMIT: I knew a man with your eyes and twice your stubbornness.
HERMIT: He went north and did not come back this way.
MIRA: Arlo, are you all right?
ARLO: I'm fine. Let's get some sleep.
The sun rises over the frozen lake.
The ice bridge gleams like glass.
Cracks spread beneath your feet. Hurry!
You crossed the ice bridge.
A pack of wolves surrounds you!
The wolves run into the trees.
TOVIN: My toes. I can't feel my toes.
MIRA: You can complain when we reach the tower.
Chapter 3: The Tower of Dawn
The tower rises above the clouds.
Its walls are covered in ancient script.
A heavy gate bars the entrance.
The Amber Charm begins to glow.
The gate slowly opens.
Floor 1
Floor 2
Floor 3
Roof
A switch is set into the wall. Press it?
Somewhere, a gear turns.
The floor tiles shift under your feet.
You hear water rushing far below.
This statue is holding a sword. The other hand is empty.
Place the Silver Blade in the statue's hand?
The statue lowers its arm. A hidden stair appears.
A skeleton in armor lies against the wall.
There is a letter in its hand.
The letter reads: "To my son. If you find this, I am sorry."
"The crystal did not break by itself. I broke it to stop him."
"The man I trusted wanted its power. Do not let him finish what he began."
ARLO: Father...
MIRA: Arlo. We have to keep going.
ARLO: I know. I know.
VARN: So. The boy has come at last.
VARN: You have his eyes. How touching.
ARLO: You are the one he wrote about.
VARN: I am the one who will mend the crystal, and rule the winter with it.
MIRA: You will have to go through us first.
VARN: Gladly.
Varn draws his blade!
Varn casts Blizzard on the whole party.
Varn's armor cracks.
VARN: Impossible. Beaten by children.
The tower begins to shake!
MIRA: The crystal! It is glowing again!
Arlo places the shards together.
The crystal is whole once more.
Warm light spreads across the land.
The snow on the mountain melts into rivers.
Back in Brindle, the well fills with clear water.
ELDER: You have done what your father could not.
ELDER: He would be proud of you, Arlo.
TOVIN: Can we please go home now? I want a bath and a real bed.
MIRA: For once, I agree with Tovin.
THE END
Thank you for playing!
Total time: 24:31
Battles won: 187
Treasures found: 64 of 70
Hint: Some chests can only be opened at night.
Hint: Talk to everyone twice. People change their minds.
Hint: The hermit sells rare herbs if you bring him fish.
Tip: Press SELECT to view the map.
Tip: Hold B to run.
Tip: Defending halves the damage you take.
Tip: Sleeping enemies wake up when they are hit.
Not enough MP.
That item cannot be used here.
Nothing happened.
Your inventory is full.
Select a target.
Who will use it?
Change equipment?
This weapon cannot be equipped.
Attack went up!
Defense went down.
The spell was reflected!
Cure all status ailments.
Restores 50 HP to one ally.
Restores 30 MP to one ally.
Revives a fallen ally with a little HP.
Deals fire damage to one enemy.
Deals ice damage to all enemies.
Lets the whole party escape from a cave.
A sturdy sword made of bronze.
A staff carved with runes that hum faintly.
A bow made for hunting deer.
A ring that makes its wearer feel stronger.
Boots that let you run a little faster.
An old map. Some places are marked in red ink.
A key covered in rust. It might still turn.
A lamp that burns for hours on a little oil.
Shop
Inn
Church
Weapons
Armor
Magic Shop
Gold: 1250
Time: 03:17
Steps: 4096
Quest log
Find the missing boy in Hollow Woods.
Report back to the mayor.
Deliver the letter to the hermit.
Cross the frozen lake at dawn.
Climb the Tower of Dawn.
BOY: I'm sorry. I only wanted to catch a firefly.
BOY: Then I got lost, and the trees all looked the same.
MOTHER: Oh, thank goodness! Thank you, thank you!
MOTHER: Please take this. It is not much, but it is all we have.
You received 100 gold.
FISHER: The fish are biting today. Want to try?
FISHER: Press A when the float goes under.
You caught a silver trout!
The line snapped.
FISHER: Better luck next time, kid.
FARMER: My cows won't give milk since the cold came.
FARMER: If the winter keeps on, we'll all go hungry.
CHILD: Mister, are you a knight?
ARLO: No. Just a traveler.
CHILD: Knights have shinier swords.
SMITH: Bring me iron ore and I can forge you a better blade.
SMITH: Three pieces should do it.
SMITH: There you go. Mind the edge, it bites.
PRIEST: May the light guide your steps.
PRIEST: Would you like to record your journey?
PRIEST: A fallen friend can be raised for a donation.
CAPTAIN: The ship sails at first light. Don't be late.
CAPTAIN: Rough seas ahead. Hold on to something.
A storm batters the ship!
A sea serpent rises from the waves!
The serpent sinks beneath the water.
Land ho!
)";
}

}  // namespace quorvel
