# The command blocks of a Markdown page, by the language of their fence.
#
# Command blocks: fences of sh, bash, shell, console, octave and matlab.
# Every other fence (none, text, output, ...) shows what something prints and
# is not run. A fence may be indented (inside a list item); the block's lines
# lose that indentation. In a console block only the lines after a `$ `
# prompt (and the lines a trailing backslash continues) are commands; the
# rest is their output.
#
# A block that cannot run in the tests says so on its first line, as a
# comment (# or %) beginning "Not run by the tests:" and the reason.
#
#   awk -v mode=list -f command_blocks.awk page.md
#     one line per command block: fence line, language, the folders
#     build/NAME that it names (NAME alone, comma-separated, or "-"),
#     then "run" or "skip" and the reason, separated by tabs
#   awk -v mode=extract -v at=LINE -f command_blocks.awk page.md
#     the commands of the block whose fence opens at LINE (nothing, and exit
#     status 3, when no command block opens there)

function command_language(info,    word) {
    word = info
    sub(/[ \t{].*/, "", word)
    word = tolower(word)
    if (word == "sh" || word == "bash" || word == "shell" || word == "console" || word == "octave" || word == "matlab")
        return word
    return ""
}

function close_block(    first, reason, names, rest, name, seen) {
    if (lang == "") return
    if (mode == "list") {
        # The block's first line as written (in a console block, with or
        # without its prompt).
        first = raw_first
        sub(/^[ \t]*/, "", first)
        if (lang == "console") sub(/^\$[ \t]*/, "", first)
        reason = ""
        if (first ~ /^(#|%)+[ \t]*Not run by the tests:/) {
            reason = first
            sub(/^(#|%)+[ \t]*Not run by the tests:[ \t]*/, "", reason)
            # CMake reads these lines as lists.
            gsub(/;/, ",", reason)
            gsub(/\t/, " ", reason)
        }
        names = ""
        rest = text
        while (match(rest, /(^|[^A-Za-z0-9_-])build\/[a-z0-9][a-z0-9-]*([^A-Za-z0-9_-]|$)/)) {
            name = substr(rest, RSTART, RLENGTH)
            sub(/^.*build\//, "", name)
            sub(/[^a-z0-9-]$/, "", name)
            if (!((lang, name) in seen)) {
                seen[lang, name] = 1
                names = names (names == "" ? "" : ",") name
            }
            rest = substr(rest, RSTART + RLENGTH)
        }
        printf "%d\t%s\t%s\t%s\n", start, lang, (names == "" ? "-" : names), \
            (reason == "" ? "run" : "skip\t" reason)
    } else if (mode == "extract" && start == at) {
        found = 1
        printf "%s", text
    }
}

BEGIN { lang = ""; inside = 0; found = 0 }

{
    line = $0
    if (!inside) {
        if (match(line, /^ *```+/)) {
            indent = match(line, /[^ ]/) - 1
            fence = substr(line, indent + 1)
            info = fence
            sub(/^`+[ \t]*/, "", info)
            ticks = fence
            sub(/[^`].*$/, "", ticks)
            inside = 1
            start = NR
            lang = command_language(info)
            text = ""
            continued = 0
            raw_first = ""
            raw_count = 0
        }
        next
    }
    # A fence closes on a line of at least as many backticks and nothing else.
    probe = line
    sub(/^ */, "", probe)
    if (probe ~ /^`+[ \t]*$/ && length(probe) >= length(ticks)) {
        sub(/[ \t]*$/, "", probe)
        if (length(probe) >= length(ticks)) {
            close_block()
            inside = 0
            lang = ""
            next
        }
    }
    if (lang == "") next
    # Strip the fence's indentation, no more.
    for (i = 0; i < indent && substr(line, 1, 1) == " "; i++) line = substr(line, 2)
    if (++raw_count == 1) raw_first = line
    if (lang == "console") {
        if (continued) {
            continued = (line ~ /\\$/)
        } else if (line ~ /^\$ /) {
            line = substr(line, 3)
            continued = (line ~ /\\$/)
        } else {
            next
        }
    }
    text = text line "\n"
}

END {
    if (mode == "extract" && !found) exit 3
}
