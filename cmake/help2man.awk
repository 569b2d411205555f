# Turns a program's --help text into its manual page, so the two never disagree.
#   prog --help | awk -v name=bedwise -v version=1.0.0 -v seealso="bedwise-server(1)" -f help2man.awk
# The help text's shape: "Usage: NAME ARGS", a sentence (on one line or more, up to the first blank
# line) saying what the program does, then paragraphs and option lines ("  --flag ARG   what it
# does", continued on deeper-indented lines). A paragraph that leads into option lines ("Options
# (...):") heads those options under OPTIONS, so DESCRIPTION holds no heading without its text.

function roff(s) {
  gsub(/\\/, "\\e", s)
  gsub(/-/, "\\-", s)
  if (s ~ /^[.']/) s = "\\&" s
  return s
}

function flush_paragraph() {
  if (paragraph != "") description = description ".PP\n" roff(paragraph) "\n"
  paragraph = ""
}

# The paragraph just before option lines: their heading, kept with them.
function flush_paragraph_to_options() {
  if (paragraph != "") options = options ".PP\n" roff(paragraph) "\n"
  paragraph = ""
}

function flush_option() {
  if (optname == "") return
  n = split(optname, words, / /)
  line = "\\fB" roff(words[1]) "\\fR"
  for (i = 2; i <= n; ++i) line = line " \\fI" roff(words[i]) "\\fR"
  options = options ".TP\n" line "\n" roff(opttext) "\n"
  optname = ""
  opttext = ""
}

NR == 1 {
  sub(/^Usage: */, "")
  synopsis = $0
  next
}
NR >= 2 && in_summary != "done" {
  if ($0 ~ /^ *$/) {
    in_summary = "done"
    flush_paragraph()
    next
  }
  text = $0
  sub(/^ +/, "", text)
  summary = summary == "" ? text : summary " " text
  paragraph = summary
  next
}
/^ +-/ {
  flush_paragraph_to_options()
  flush_option()
  text = $0
  sub(/^ +/, "", text)
  split_at = match(text, /  +/)
  if (split_at) {
    optname = substr(text, 1, split_at - 1)
    opttext = substr(text, split_at + RLENGTH)
  } else {
    optname = text
  }
  next
}
/^      +[^ -]/ && optname != "" {
  text = $0
  sub(/^ +/, "", text)
  opttext = opttext " " text
  next
}
/^ *$/ {
  flush_option()
  flush_paragraph()
  next
}
{
  flush_option()
  text = $0
  sub(/^ +/, "", text)
  paragraph = paragraph == "" ? text : paragraph " " text
}
END {
  flush_option()
  flush_paragraph()
  sub(/\.$/, "", summary)
  summary = tolower(substr(summary, 1, 1)) substr(summary, 2)
  upper = toupper(name)
  print ".TH " roff(upper) " 1 \"\" \"" roff(name " " version) "\" \"User Commands\""
  print ".SH NAME"
  print roff(name) " \\- " roff(summary)
  print ".SH SYNOPSIS"
  n = split(synopsis, words, / /)
  line = "\\fB" roff(words[1]) "\\fR"
  for (i = 2; i <= n; ++i) line = line " " roff(words[i])
  print line
  print ".SH DESCRIPTION"
  printf "%s", description
  if (options != "") {
    print ".SH OPTIONS"
    printf "%s", options
  }
  if (seealso != "") {
    print ".SH SEE ALSO"
    print roff(seealso)
  }
}
