#!/usr/bin/env bash
# Runs the examples of the README in the order it gives them, as a new user would on a fresh
# clone, and compares what each command prints with the text under it.
#
# Usage: check-readme.sh SOURCE_DIR BUILD_DIR
#
# An example is a code block (lines indented by four blanks) whose first line starts with "$ ".
# Each line of it that starts with "$ " is a command, run by bash; the lines under it, up to the
# next command or the end of the block, are what it prints on standard output, compared line by
# line and byte for byte. A line that is only "..." stands for any number of lines, none
# included. A command prints nothing where another command or the end of the block follows it
# at once. A command that writes to standard error fails, as the order of the two streams in a
# pipe is not the order a terminal shows (show such an example in a block that is not run).
# Code blocks whose first line does not start with "$ " (install lines, a table's lines) are not
# run; neither is the exit status compared, though it is told where the output differs.
#
# Every command runs in one scratch folder, in turn, so that what one leaves (a table, a file it
# makes) is there for the next, as in a user's clone: the folder holds the files git tracks in
# SOURCE_DIR (all of its files but build folders where it is no git work tree) and "build", a
# link to BUILD_DIR, so that ./build/quorvel is the tool under test. Standard input is empty.
set -uo pipefail
source_dir=$(cd "$1" && pwd)
build_dir=$(cd "$2" && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch" "$scratch.err"' EXIT
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # The files as they are in the work tree, changes not yet committed included.
  (cd "$source_dir" && git ls-files -z | tar --null -T - -cf -) | tar -C "$scratch" -xf -
else
  tar -C "$source_dir" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$scratch" -xf -
fi
rm -rf "$scratch/build"
ln -s "$build_dir" "$scratch/build"

# Whether the lines of `actual` match those of `expected`, where "..." stands for any lines.
matches() {
  local -n want=$1 got=$2
  local i=0 j=0 star=-1 mark=0
  while ((j < ${#got[@]})); do
    if ((i < ${#want[@]})) && [[ ${want[i]} != "..." && ${want[i]} == "${got[j]}" ]]; then
      ((++i, ++j))
    elif ((i < ${#want[@]})) && [[ ${want[i]} == "..." ]]; then
      star=$i mark=$j
      ((++i))
    elif ((star >= 0)); then
      i=$((star + 1)) j=$((++mark))
    else
      return 1
    fi
  done
  while ((i < ${#want[@]})) && [[ ${want[i]} == "..." ]]; do ((++i)); done
  ((i == ${#want[@]}))
}

passed=0
failed=0
command=""
commandLine=0
expected=()

# Runs the command read last and compares its output with `expected`.
runCommand() {
  [[ -n $command ]] || return 0
  local output status errors
  output=$(cd "$scratch" && bash -c "$command" 2>"$scratch.err" </dev/null)
  status=$?
  errors=$(<"$scratch.err")
  local actual=()
  # $(...) drops the blank lines at the end, as a block ends at its last line that is not blank.
  [[ -z $output ]] || mapfile -t actual <<<"$output"
  if [[ -z $errors ]] && matches expected actual; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "README.md:$commandLine: \$ $command"
    echo "  printed (exit status $status):"
    ((${#actual[@]} == 0)) || printf '    %s\n' "${actual[@]}"
    if [[ -n $errors ]]; then
      echo "  and on standard error:"
      printf '    %s\n' "$errors"
    fi
    echo "  where the README shows:"
    ((${#expected[@]} == 0)) || printf '    %s\n' "${expected[@]}"
  fi
  command=""
  expected=()
}

number=0
inBlock=false  # within an example block
blanks=0       # blank lines met inside a code block, kept for a line indented after them
previous=""    # the line before, blank or not
while IFS= read -r line || [[ -n $line ]]; do
  number=$((number + 1))
  if [[ $line == "    "* ]]; then
    text=${line:4}
    if ! $inBlock && [[ -z ${previous// /} || $previous == "    "* ]]; then
      # A code block starts: an example when its first line is a command.
      [[ $previous == "    "* ]] || { [[ $text == '$ '* ]] && inBlock=true; }
    fi
    if $inBlock; then
      for ((; blanks > 0; blanks--)); do expected+=(""); done
      if [[ $text == '$ '* ]]; then
        runCommand
        command=${text:2}
        commandLine=$number
      else
        expected+=("$text")
      fi
    fi
  elif [[ -z ${line// /} ]]; then
    # A blank line inside a block belongs to it when an indented line follows.
    $inBlock && blanks=$((blanks + 1))
  else
    runCommand
    inBlock=false
    blanks=0
  fi
  previous=$line
done <"$source_dir/README.md"
runCommand

echo "README examples: $passed passed, $failed failed"
((failed == 0))
