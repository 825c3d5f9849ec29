#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/fuzz_*.cpp) with clang in their own build
# folder and runs each for a bounded time. The targets share one budget of
# FUZZ_BUDGET seconds (default 330), split evenly, at least 10 s each, so that
# adding a target does not make the run longer; FUZZ_SECONDS, when set, gives
# every target that time instead (a long run of one target, say). A crash
# fails the script; the input is kept in build-fuzz/artifacts/ and belongs in
# tests/fixtures/fuzz/<target>/ afterwards, where the test suite replays it.
#
# Seeds of target NAME: every file of fuzz/seeds/NAME/ and of
# build-fuzz/seeds/NAME/ (made below), and the files matched by the globs
# listed in fuzz/NAME.seeds (one per line, relative to the repository). A
# line "[c] glob" puts the character c before each file's bytes: targets that
# read several formats pick the reader by their input's first byte.
# fuzz/NAME.dict, when present, is passed as the dictionary, and the lines of
# fuzz/NAME.options as further flags. Adding a target is adding its .cpp
# (and, if it wants them, these files).
#
# The targets run FUZZ_PARALLEL at a time (default: one per processor), each
# on one core for its full time, so a two-core machine takes half as long.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${FUZZ_BUILD_DIR:-build-fuzz}
budget=${FUZZ_BUDGET:-330}

launcher=()
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="$root"
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Line tables are all a fault's stack trace needs; full debug information
# only makes the build slower, as does compiling the libraries file by file.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DOSTREL_FUZZ=ON -DOSTREL_TESTS=OFF -DOSTREL_BENCH=OFF -DOSTREL_UNITY_LIBRARIES=ON >/dev/null
cmake --build "$build" --target ostrel_fuzzers -- -j"${FUZZ_JOBS:-4}"

# Seeds that need the packer: a small archive of the text data files.
mkdir -p "$build/seeds/fuzz_gob_archive"
small=$(mktemp -d)
trap 'rm -rf "$small"' EXIT
(cd data && find . -type f -size -16k ! -name CMakeLists.txt -exec cp --parents {} "$small" \;)
"$build/tools/gobpack/gobpack" -o "$build/seeds/fuzz_gob_archive/data.gob" -t lng -t spl -t ase "$small=data"
mkdir -p "$small/one" && printf 'x' > "$small/one/a.txt"
"$build/tools/gobpack/gobpack" -o "$build/seeds/fuzz_gob_archive/one.gob" "$small/one=data"

shopt -s globstar nullglob
status=0
parallel=${FUZZ_PARALLEL:-$(nproc)}
names=()
sources=(fuzz/fuzz_*.cpp)
if [ -n "${FUZZ_SECONDS:-}" ]; then
    seconds=$FUZZ_SECONDS
else
    seconds=$(( budget / ${#sources[@]} ))
    [ "$seconds" -ge 10 ] || seconds=10
fi
echo "fuzzing ${#sources[@]} targets for ${seconds}s each, $parallel at a time"
for src in "${sources[@]}"; do
    name=$(basename "$src" .cpp)
    corpus="$build/corpus/$name"
    mkdir -p "$corpus" "$build/artifacts"
    for dir in "fuzz/seeds/$name" "$build/seeds/$name" "tests/fixtures/fuzz/$name"; do
        [ -d "$dir" ] && find "$dir" -type f -exec cp {} "$corpus/" \;
    done
    if [ -f "fuzz/$name.seeds" ]; then
        while IFS= read -r pattern; do
            [ -z "$pattern" ] || [[ "$pattern" == \#* ]] && continue
            prefix=""
            if [[ "$pattern" =~ ^\[(.)\]\ (.*)$ ]]; then
                prefix=${BASH_REMATCH[1]}
                pattern=${BASH_REMATCH[2]}
            fi
            for f in $pattern; do
                [ -f "$f" ] || continue
                seed="$corpus/seed_${prefix:+${prefix}_}$(echo "$f" | tr '/' '_')"
                { printf '%s' "$prefix"; cat "$f"; } > "$seed"
            done
        done < "fuzz/$name.seeds"
    fi
    # -print_funcs=0: naming a newly covered function goes through the
    # sanitizer's symbolizer, whose demangled names LeakSanitizer then reports
    # as leaks at exit on machines without llvm-symbolizer.
    args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -print_funcs=0
          -artifact_prefix="$root/$build/artifacts/$name-")
    [ -f "fuzz/$name.dict" ] && args+=(-dict="fuzz/$name.dict")
    # fuzz/NAME.options: further libFuzzer flags, one per line.
    if [ -f "fuzz/$name.options" ]; then
        while IFS= read -r opt; do
            [ -n "$opt" ] && [[ "$opt" != \#* ]] && args+=("$opt")
        done < "fuzz/$name.options"
    fi
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
        wait -n || true
    done
    # Each run leaves its exit status next to its log; the report below reads both.
    rm -f "$build/$name.status"
    ( "$build/fuzz/$name" "${args[@]}" "$corpus" 2> "$build/$name.log"; echo $? > "$build/$name.status" ) &
    names+=("$name")
done
wait
for name in "${names[@]}"; do
    echo "== $name: ${seconds}s"
    if [ "$(cat "$build/$name.status" 2>/dev/null)" != 0 ]; then
        echo "$name found a fault:"
        tail -n 60 "$build/$name.log"
        status=1
    else
        grep -E "stat::number_of_executed_units|cov:" "$build/$name.log" | tail -n 2 || true
    fi
done
exit $status
