# Sourced by the look checks.
#   look_needs PACKAGE...
# Installs those of the Debian packages that are missing.
look_needs() {
    local p sudo="" missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        [ "$(id -u)" = 0 ] || sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

#   look_start BUILD_DIR TARGET PROGRAM NAME
# Builds TARGET in BUILD_DIR (configured first when it is new) unless PROGRAM is there already, then empties
# BUILD_DIR/look/NAME for the outputs; sets out to that folder and abs to its absolute path.
look_start() {
    local build=$1 target=$2 program=$3 name=$4
    if [ ! -x "$program" ]; then
        [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
        cmake --build "$build" --target "$target"
    fi
    out=$build/look/$name
    rm -rf "$out" && mkdir -p "$out"
    abs=$(cd "$out" && pwd)
}
