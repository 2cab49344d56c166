#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them side by side, each for a time budget, seeded from
# fuzz/seeds, the found cases of tests/fuzz_cases and the system's own files. Reports executions, coverage
# and findings per target; a finding (crash, sanitizer report, input over 100 ms of CPU) is left in
# BUILD/found/TARGET/ to be copied into tests/fuzz_cases/TARGET/ once mended. Inputs are kept to 16 KB:
# large documents are the benchmarks' business (bench/), not a fuzzer's.
#
#   bash scripts/fuzz.sh [SECONDS_PER_TARGET (60)] [WORKERS_PER_TARGET (1)] [TARGET...]
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$src/build-fuzz}
seconds=${1:-60}
workers=${2:-1}
shift $(( $# > 2 ? 2 : $# ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(key_value json script natives ad_settings house_ad_creative house_ad_template consent crosspromo_list
    more_games_list)

TAVRELLO_FUZZ=1 bash "$src/scripts/deps.sh"
cmake -S "$src" -B "$build" -DTAVRELLO_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_targets >/dev/null

# The system's own files that each parser reads, as extra seeds.
own_files() {
    case $1 in
        json) find "$src"/assets -maxdepth 1 -name '*.json' -size -16k ;;
        script) ls "$src"/assets/*.script ;;
        natives) ls "$src"/assets/natives/*.json 2>/dev/null || true ;;
    esac
}

for t in "${targets[@]}"; do
    corpus=$build/corpus/$t
    mkdir -p "$corpus" "$build/found/$t"
    for f in "$src/fuzz/seeds/$t"/* "$src/tests/fuzz_cases/$t"/* $(own_files "$t"); do
        [ -f "$f" ] && cp "$f" "$corpus/seed-$(basename "$f")"
    done
    TAVRELLO_FUZZ_FOUND_DIR=$build/found/$t SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
        "$build/fuzz_$t" -fork="$workers" -max_total_time="$seconds" -timeout=2 -rss_limit_mb=2048 \
        -max_len=16384 -artifact_prefix="$build/found/$t/" "$corpus" >"$build/fuzz_$t.log" 2>&1 &
done
wait || true

printf '%-12s %14s %8s %8s %8s %s\n' target executions cov ft corpus findings
for t in "${targets[@]}"; do
    log=$build/fuzz_$t.log
    # Fork mode prints "#EXECS: cov: N ft: N corp: N ..." as it goes; the last one is the total.
    last=$(grep -E '^#[0-9]+: cov:' "$log" | tail -1 || true)
    execs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$last")
    cov=$(sed -E 's/.*cov: ([0-9]+).*/\1/' <<<"$last")
    ft=$(sed -E 's/.*ft: ([0-9]+).*/\1/' <<<"$last")
    corp=$(sed -E 's/.*corp: ([0-9]+).*/\1/' <<<"$last")
    found=$(find "$build/found/$t" -type f | wc -l)
    printf '%-12s %14s %8s %8s %8s %s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$found"
done
