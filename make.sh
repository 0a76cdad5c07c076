#!/usr/bin/env bash
# Set-up, build, run and test Kovra 16 on Debian 12.
#   bash make.sh run        install what is missing, build, start the editor
#   bash make.sh test       install what is missing, build, run every test through CTest
#   bash make.sh sanitize   build with ASan+UBSan and run every test (the window tests offscreen)
#   bash make.sh fuzz [S]   build the fuzz targets with clang and run them all in about S seconds (default 300)
#   bash make.sh bench      build and run the benchmarks
#   bash make.sh format     check that every C++ file follows .clang-format
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake ninja-build pkg-config qt6-base-dev libjpeg-dev libgif-dev fonts-liberation
          fonts-dejavu-core fonts-noto-mono
          libgtest-dev libgmock-dev libbenchmark-dev libpcre2-dev libxml2-dev lua5.4 libxml2-utils liblitehtml-dev source-highlight xvfb xauth clang clang-format libclang-rt-14-dev imagemagick ccache lld
          libx11-dev xdotool x11-xkb-utils sqlite3 valgrind poppler-utils geany openbox x11-utils)

install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" = 0 ] || sudo="sudo"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
    fi
}

ncpu() { nproc 2>/dev/null || echo 2; }
# run_tests BUILD_DIR: every test of the build, a test per core and beside them the display tests (which mostly
# wait for their windows), one at a time.
run_tests() {
    ctest --test-dir "$1" --output-on-failure -j $(($(ncpu) + 1))
}

# One clang build with ASan+UBSan serves both the sanitizer run of every test (the window tests offscreen)
# and the fuzz targets (the window targets on Qt's offscreen platform), so CI compiles the code twice, not
# three times. -O1 keeps the sanitized tests quick; asserts stay on; line tables are all a report needs.
configure_sanitized() {
    CC=clang CXX=clang++ configure build-san -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
        -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DKOVRA_GUI=ON -DKOVRA_BENCH=OFF -DKOVRA_SANITIZE=ON -DKOVRA_FUZZ=ON
}

# configure DIR [cmake args...]
# The tests (and the sanitized build's libraries) compile in batches: KOVRA_UNITY.
configure() {
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja -DKOVRA_UNITY=ON "$@" >/dev/null
}

case "${1:-}" in
run)
    install_missing
    configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build --target kovra -j "$(ncpu)"
    shift
    exec build/bin/kovra "$@"
    ;;
test)
    install_missing
    werror=OFF
    [ "${CI:-}" = true ] && werror=ON
    # The benchmarks are left out (make.sh bench builds them); the instruction gate's work_gate is built.
    configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVRA_WERROR=$werror -DKOVRA_BENCH=OFF
    cmake --build build -j "$(ncpu)"
    run_tests build
    ;;
sanitize)
    install_missing
    configure_sanitized
    cmake --build build-san -j "$(ncpu)"
    # The leak checker ignores only what system libraries keep for the life of the process.
    # Tests of refused huge allocations need malloc to fail rather than abort.
    ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 LSAN_OPTIONS=suppressions="$PWD/tests/support/lsan-system.supp":print_suppressions=0 \
        UBSAN_OPTIONS=print_stacktrace=1 QT_QPA_PLATFORM=offscreen \
        run_tests build-san
    ;;
fuzz)
    install_missing
    budget=${2:-300}
    configure_sanitized
    cmake --build build-san --target fuzz_targets -j "$(ncpu)"
    # The pass takes about BUDGET seconds however many cores there are: each target's share of them all
    # (BUDGET times the cores) follows its weight, so more cores fuzz each target longer.
    # weight NAME
    weight() {
        case "$1" in
        # The HTML tokenizer, the CSS reader and the picture decoders take hostile input from every
        # page, scripts read any XML file and replace in any text: twice the share.
        css_parse|html_tokenize|gif_decode|image_load|xml_tree|xml_select|pattern_replace) echo 2 ;;
        # The whole page parse (tables, lists, form content), the frame-set reader and the wildcard matcher
        # (linear however many "*" a mask holds): three times.
        html_parse|frame_set_parse|wildcard_match) echo 3 ;;
        # Layout meets every shape a page can take (every size of text, float and object): six times.
        html_layout) echo 6 ;;
        *) echo 1 ;;
        esac
    }
    # One fuzzer per core at a time; each writes its log, and a failure shows the end of it.
    # fuzz_one TARGET SECONDS [FLAGS...]
    fuzz_one() {
        local f=$1 t=$2 name corpus seeds=()
        shift 2
        name=$(basename "$f")
        # The differential regex target reads its input as the regex target does: it starts from those seeds.
        case "$name" in
        regex2_prefilters) corpus=fuzz/corpus/regex2 ;;
        *) corpus=fuzz/corpus/$name ;;
        esac
        rm -rf build-san/fuzz-run/corpus/$name && mkdir -p build-san/fuzz-run/corpus/$name
        echo "fuzzing $name for ${t}s"
        [ -d "$corpus" ] && seeds=("$corpus")
        # A fixed seed makes a run repeatable: a shorter run explores a prefix of a longer one. An input
        # counts as a hang after 30 s: the window targets' seeds build hundreds of widgets and take
        # seconds under the sanitizers, more on a busy machine.
        LSAN_OPTIONS=suppressions="$PWD/tests/support/lsan-system.supp":print_suppressions=0 \
        "$f" -seed=1 -max_total_time="$t" -max_len=65536 -timeout=30 -rss_limit_mb=2048 "$@" \
            -print_final_stats=0 build-san/fuzz-run/corpus/$name "${seeds[@]}" 2>build-san/fuzz-run/$name.log \
            || { echo "fuzz target $name failed:"; tail -50 build-san/fuzz-run/$name.log; touch build-san/fuzz-run/$name.failed; }
    }
    mkdir -p build-san/fuzz-run && rm -f build-san/fuzz-run/*.failed
    targets=() total=0
    for f in build-san/fuzz/* build-san/fuzz/gui/*; do
        [ -f "$f" ] && [ -x "$f" ] || continue
        targets+=("$f")
        total=$((total + $(weight "$(basename "$f")")))
    done
    # The heaviest first, so that the short runs fill the cores at the end.
    for w in 6 3 2 1; do
        for f in "${targets[@]}"; do
            [ "$(weight "$(basename "$f")")" = $w ] || continue
            t=$((budget * $(ncpu) * w / total))
            [ "$t" -ge 1 ] || t=1
            # A window target covers so much code that the entropic schedule's bookkeeping would take most
            # of its time: the plain schedule runs it four times as often.
            case "$f" in
            */gui/*) fuzz_one "$f" "$t" -entropic=0 & ;;
            *) fuzz_one "$f" "$t" & ;;
            esac
            while [ "$(jobs -rp | wc -l)" -ge "$(ncpu)" ]; do wait -n || true; done
        done
    done
    wait
    ! ls build-san/fuzz-run/*.failed >/dev/null 2>&1
    ;;
format)
    install_missing
    git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
    ;;
bench)
    install_missing
    configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVRA_BENCH=ON
    cmake --build build -j "$(ncpu)"
    for b in build/bench/*; do if [ -f "$b" ] && [ -x "$b" ]; then "$b"; fi; done
    ;;
*)
    sed -n '2,8p' "$0"
    exit 2
    ;;
esac
