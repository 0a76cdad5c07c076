# Sourced by the display tests.
#   in_display SERVER_ARGS PATTERN SCRIPT [ARGS...]
# Runs SCRIPT with bash in a fresh virtual display, the program's windows on the X backend, and prints what
# it wrote. Another display starting at the same moment can take the number xvfb-run picked: a run whose
# output does not match the extended regular expression PATTERN is tried again, three times in all. Returns
# the status of the run that matched, or 1 when none did.
in_display() {
    local server=$1 pattern=$2 out rc attempt
    shift 2
    for attempt in 1 2 3; do
        rc=0
        out=$(QT_QPA_PLATFORM=xcb xvfb-run -a -s "$server" bash "$@" 2>&1) || rc=$?
        if grep -qE "$pattern" <<<"$out"; then
            echo "$out"
            return $rc
        fi
        sleep 1
    done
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
