#!/usr/bin/env bash
# Writes examples/gba.gba: a 4 KiB stand-in for a Game Boy Advance cartridge whose text lies in
# the BIOS's compressed streams, one of each kind (LZ10, LZ11, RLE, Huffman), in an encoding
# where 'a' is 1B, not 61, among code-like bytes with chance stream headers (a type byte and a
# size before bytes that do not unpack) and tiles. No relative search finds the text in the
# packed bytes; "-unpack" searches the streams' unpacked data. A Game Boy Advance header and a
# table of pointers to the streams let "-pointers" find what points at each.
set -euo pipefail
out="${1:-$(dirname "$0")/gba.gba}"

rom=()  # the cartridge's bytes, as numbers

# The text's encoding, as in sample.smc: blank 00, 'A' to 'Z' 01 to 1A, 'a' to 'z' 1B to 34, a
# few signs after them, and FF to end a line.
encode() {
  local text="$1" i c code
  data=()
  for ((i = 0; i < ${#text}; i++)); do
    c="${text:i:1}"
    printf -v code '%d' "'$c"
    case "$c" in
      [A-Z]) code=$((code - 65 + 0x01)) ;;
      [a-z]) code=$((code - 97 + 0x1B)) ;;
      ' ') code=0 ;;
      '!') code=0x35 ;;
      ',') code=0x36 ;;
      '.') code=0x37 ;;
      '|') code=0xFF ;;
      *) code=0x38 ;;
    esac
    data+=("$code")
  done
}

# The header of a stream of type $1 for data[]: the type, then the size in 24 bits.
header() {
  local n=${#data[@]}
  packed=("$1" $((n & 0xFF)) $(((n >> 8) & 0xFF)) $(((n >> 16) & 0xFF)))
}

# LZ10 ($1 = 0x10) or LZ11 ($1 = 0x11) of data[] into packed[]: at each byte the longest match
# from 1 to 4096 bytes back, from 3 bytes on (18 at most in LZ10, 272 in LZ11), else a literal;
# a flag byte before each eight steps, most significant bit first.
lz() {
  local type=$1 n=${#data[@]} i=0 bit=8 flag=0 best distance d len longest
  ((type == 0x10)) && longest=18 || longest=272
  header "$type"
  while ((i < n)); do
    if ((bit == 8)); then
      flag=${#packed[@]}
      packed+=(0)
      bit=0
    fi
    best=0
    for ((d = 1; d <= i && d <= 4096; d++)); do
      len=0
      while ((len < longest && i + len < n && data[i + len - d] == data[i + len])); do
        ((len += 1))
      done
      if ((len > best)); then
        best=$len
        distance=$d
      fi
    done
    if ((best >= 3)); then
      packed[flag]=$((packed[flag] | (0x80 >> bit)))
      d=$((distance - 1))
      if ((type == 0x10)); then
        packed+=($(((best - 3) << 4 | d >> 8)) $((d & 0xFF)))
      elif ((best <= 16)); then
        packed+=($(((best - 1) << 4 | d >> 8)) $((d & 0xFF)))
      else
        len=$((best - 0x11))
        packed+=($((len >> 4)) $(((len & 0x0F) << 4 | d >> 8)) $((d & 0xFF)))
      fi
      ((i += best))
    else
      packed+=("${data[i]}")
      ((i += 1))
    fi
    ((bit += 1))
  done
}

# RLE of data[] into packed[]: runs of 3 to 130 equal bytes (flag 80 + length - 3, the byte), the
# bytes between them as literals, 128 at most a step (flag length - 1, the bytes).
rle() {
  local n=${#data[@]} i=0 run literals=()
  header 0x30
  flush() {
    if ((${#literals[@]} > 0)); then
      packed+=($((${#literals[@]} - 1)) "${literals[@]}")
      literals=()
    fi
  }
  while ((i < n)); do
    run=1
    while ((run < 130 && i + run < n && data[i + run] == data[i])); do ((run += 1)); done
    if ((run >= 3)); then
      flush
      packed+=($((0x80 | (run - 3))) "${data[i]}")
      ((i += run))
    else
      literals+=("${data[i]}")
      ((i += 1))
      if ((${#literals[@]} == 128)); then flush; fi
    fi
  done
  flush
}

# Huffman of data[] in 8-bit units into packed[]: the tree made by joining the two lightest nodes
# (the first made on a tie) until one is left, laid out breadth first from the root at 1, each
# node's children in the next free pair, the table padded to a four-byte boundary; then the codes
# in 32-bit words, bit 31 first.
huffman() {
  local n=${#data[@]} i u a b lightest second nodes place pair offset value side child
  local -a weight=() unit=() left=() right=() alive=() count=() code=() queue=() table=()
  for ((u = 0; u < 256; u++)); do count[u]=0; done
  for ((i = 0; i < n; i++)); do ((count[data[i]] += 1)); done
  for ((u = 0; u < 256; u++)); do
    if ((count[u] > 0)); then
      weight+=("${count[u]}")
      unit+=("$u")
      left+=(-1)
      right+=(-1)
      alive+=(1)
    fi
  done
  local leaves=${#weight[@]}
  while :; do
    lightest=-1
    second=-1
    for ((i = 0; i < ${#weight[@]}; i++)); do
      ((alive[i])) || continue
      if ((lightest < 0 || weight[i] < weight[lightest])); then
        second=$lightest
        lightest=$i
      elif ((second < 0 || weight[i] < weight[second])); then
        second=$i
      fi
    done
    ((second >= 0)) || break
    alive[lightest]=0
    alive[second]=0
    weight+=($((weight[lightest] + weight[second])))
    unit+=(-1)
    left+=("$lightest")
    right+=("$second")
    alive+=(1)
  done
  local tsize=$((leaves % 2 == 0 ? leaves - 1 : leaves))
  for ((i = 0; i < (tsize + 1) * 2; i++)); do table[i]=0; done
  table[0]=$tsize
  code[lightest]=""
  queue=("$lightest:1")
  pair=2
  while ((${#queue[@]} > 0)); do
    a=${queue[0]%%:*}
    place=${queue[0]##*:}
    queue=("${queue[@]:1}")
    offset=$(((pair - (place & ~1) - 2) / 2))
    value=$offset
    for side in 0 1; do
      ((side == 0)) && child=${left[a]} || child=${right[a]}
      code[child]="${code[a]}$side"
      if ((unit[child] >= 0)); then
        value=$((value | (0x80 >> side)))
        table[pair + side]=${unit[child]}
      else
        queue+=("$child:$((pair + side))")
      fi
    done
    table[place]=$value
    ((pair += 2))
  done
  local -a codeOf=()
  for ((i = 0; i < leaves; i++)); do codeOf[unit[i]]=${code[i]}; done
  local bits=""
  for ((i = 0; i < n; i++)); do bits+=${codeOf[data[i]]}; done
  while ((${#bits} % 32 != 0)); do bits+=0; done
  header 0x28
  packed+=("${table[@]}")
  for ((i = 0; i < ${#bits}; i += 32)); do
    value=$((2#${bits:i:32}))
    packed+=($((value & 0xFF)) $(((value >> 8) & 0xFF)) $(((value >> 16) & 0xFF)) $(((value >> 24) & 0xFF)))
  done
}

# Bytes from a fixed linear congruential generator, up to offset $1.
seed=24680
noise() {
  while ((${#rom[@]} < $1)); do
    seed=$(((seed * 1103515245 + 12345) & 0x7FFFFFFF))
    rom+=($(((seed >> 16) & 0xFF)))
  done
}

# Zeros up to the next four-byte boundary, where a stream starts.
align() {
  while ((${#rom[@]} % 4 != 0)); do rom+=(0); done
}

# 0000: a cartridge header: a branch past it, the logo's place, the title and the game's code.
rom=(0x2E 0x00 0x00 0xEA)
noise 0xA0
for c in Q U O R V E L ' ' D E M O A Q V E 0 1; do
  printf -v code '%d' "'$c"
  rom+=("$code")
done
while ((${#rom[@]} < 0xB2)); do rom+=(0); done
# The fixed byte, then the complement check of 00A0-00BC that tells a Game Boy Advance header.
rom+=(0x96)
while ((${#rom[@]} < 0xBD)); do rom+=(0); done
sum=0
for ((i = 0xA0; i < 0xBD; i++)); do sum=$(((sum - rom[i]) & 0xFF)); done
rom+=($(((sum - 0x19) & 0xFF)))
while ((${#rom[@]} < 0xC0)); do rom+=(0); done
# 00C0-03FF: code-like bytes, with a chance header of each kind at a boundary: LZ10 whose first
# step is a reference, LZ11 whose first reference reaches back before its start, RLE claiming
# more than the file holds, and two Huffman headers whose trees point outside their tables.
noise 0x100
rom+=(0x10 0x00 0x02 0x00 0x80 0x20 0x00 0x00)
noise 0x180
rom+=(0x11 0x40 0x00 0x00 0x40 0x17 0x30 0x05)
noise 0x200
rom+=(0x30 0xFF 0xFF 0x00)
noise 0x280
rom+=(0x28 0x40 0x00 0x00 0x01 0xFF 0x00 0x00)
noise 0x300
rom+=(0x24 0x20 0x00 0x00 0x03 0x3F 0x00 0x00)
noise 0x400
# 0400-07FF: tiles: rising tile numbers.
for ((i = 0; i < 0x400; i++)); do rom+=($((i & 0xFF))); done

# 0800 on: the four streams, each at a boundary, their starts kept for the table of pointers.
starts=()
encode "The Princess is in another castle.|Thank you, brave knight! The Princess thanks you.|"
lz 0x10
starts+=(${#rom[@]})
rom+=("${packed[@]}")
align
encode "Rest now, says the Princess, for the road north is long, and the road north is cold.|"
lz 0x11
starts+=(${#rom[@]})
rom+=("${packed[@]}")
align
# A roster of fixed lines of 32 characters, padded with blanks: runs for RLE.
roster=""
for name in "Princess Lina" "Knight Rowan" "Wizard Pell" "Archer Tamsin"; do
  printf -v line '%-32s' "$name"
  roster+="$line"
done
encode "$roster"
rle
starts+=(${#rom[@]})
rom+=("${packed[@]}")
align
encode "Long ago the Princess of the northern hills hid the crown in a cave below the old oak.|"
huffman
starts+=(${#rom[@]})
rom+=("${packed[@]}")

# 03E0: the game's table of the four streams, as the code that unpacks them reads it: 32-bit
# pointers into the cartridge, which the console maps at 0x8000000.
for ((i = 0; i < 4; i++)); do
  address=$((0x8000000 + starts[i]))
  for ((b = 0; b < 4; b++)); do rom[0x3E0 + 4 * i + b]=$(((address >> (8 * b)) & 0xFF)); done
done

# FF up to 4 KiB, as a cartridge is padded.
while ((${#rom[@]} < 4096)); do rom+=(0xFF); done
bytes=""
for b in "${rom[@]}"; do
  printf -v hex '\\x%02x' "$b"
  bytes+="$hex"
done
printf "$bytes" >"$out"
