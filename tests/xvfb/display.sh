# Sourced by the display tests, and by the scripts they run in a display (as "$DISPLAY_HELPERS") for shows
# and ends.
display_helpers=$(realpath "${BASH_SOURCE[0]}")

#   in_display SERVER_ARGS PATTERN SCRIPT [ARGS...]
# Runs SCRIPT with bash in a fresh virtual display, the program's windows on the X backend, and prints what
# it wrote. The server picks a free display number itself and says it once it takes connections, so
# displays started at the same moment by other programs cannot take the same number. A run whose output
# does not match the extended regular expression PATTERN (a server that did not start, say) is tried again,
# three times in all. Returns the status of the run that matched, or 1 when none did.
in_display() {
    local server=$1 pattern=$2 out rc attempt number xvfb
    shift 2
    number=$(mktemp)
    for attempt in 1 2 3; do
        rc=0
        : >"$number"
        # shellcheck disable=SC2086 # the server's arguments are words
        Xvfb -displayfd 3 -nolisten tcp $server 3>"$number" >/dev/null 2>&1 &
        xvfb=$!
        if waits 100 grep -q . "$number"; then
            out=$(DISPLAY=:$(head -1 "$number") DISPLAY_HELPERS=$display_helpers QT_QPA_PLATFORM=xcb \
                bash "$@" 2>&1) || rc=$?
        else
            out="the virtual display did not start"
            rc=1
        fi
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
        if grep -qE "$pattern" <<<"$out"; then
            rm -f "$number"
            echo "$out"
            return $rc
        fi
        sleep 1
    done
    rm -f "$number"
    echo "$out"
    return 1
}

#   run_in_display SERVER_ARGS PATTERN [ARGS...] <<'EOS' ... EOS
# Writes the script read from standard input to a temporary file and runs it with ARGS as in_display does;
# the file is removed again when the run ends.
run_in_display() {
    local server=$1 pattern=$2 inner rc=0
    shift 2
    inner=$(mktemp)
    cat >"$inner"
    in_display "$server" "$pattern" "$inner" "$@" || rc=$?
    rm -f "$inner"
    return $rc
}

#   fresh_copy PROGRAM
# Copies the folder of PROGRAM, without the settings a run left there, into a new temporary folder named in
# $folder, which goes when the shell ends.
fresh_copy() {
    folder=$(mktemp -d)
    trap 'rm -rf "$folder"' EXIT
    cp -r "$(dirname "$1")"/. "$folder"
    rm -f "$folder"/*.ini
}

#   waits LOOKS COMMAND [ARGS...]
# Runs COMMAND every 0.2 s until it succeeds, at most LOOKS times; fails when it never did.
waits() {
    local looks=$1
    shift
    for _ in $(seq "$looks"); do
        "$@" && return 0
        sleep 0.2
    done
    return 1
}

#   shows PATTERN
# Waits until a visible window whose name matches PATTERN shows (for 20 s at most). A search that meets a
# window going away fails, so it is simply tried again.
shows() { waits 100 xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }

#   ends PID
# Waits until the process PID has ended (for 10 s at most).
ends() { waits 50 ended "$1"; }
ended() { ! kill -0 "$1" 2>/dev/null; }

#   saved_text_begins WANT OK LOST
# Saves the text with Ctrl+S, then ends the script: with 0 and OK when $folder/a.txt begins with WANT, else
# with 1 and LOST followed by what the file begins with.
saved_text_begins() {
    local got
    xdotool key ctrl+s
    sleep 1
    got=$(head -c ${#1} "$folder/a.txt")
    if [ "$got" = "$1" ]; then
        echo "$2"
        exit 0
    fi
    echo "$3: the file begins with '$got'"
    exit 1
}

#   start_kovra FILE
# Starts the program of $folder on FILE (its process id in $pid, killed when the script ends) and waits until
# its main window ($win) shows and has settled.
start_kovra() {
    "$folder/kovra" "$1" >/dev/null 2>&1 &
    pid=$!
    trap 'kill $pid 2>/dev/null' EXIT
    win=$(timeout 60 xdotool search --sync --onlyvisible --name Kovra | head -1)
    [ -n "$win" ] || { echo "no main window shows"; exit 1; }
    sleep 1.5
}
