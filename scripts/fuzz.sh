#!/usr/bin/env bash
# Builds the libFuzzer targets in their own configuration (clang, with the address and
# undefined-behaviour sanitizers) and runs each for a bounded time, starting from its seed
# corpus in fuzz/corpus. Prints each target's execution count; exits non-zero when a build
# step fails or a target finds a crash, a sanitizer report or a broken expectation (the
# input that did it is saved in the build folder's artifacts folder).
#
#   VESK_FUZZ_SECONDS     seconds per target (default 60)
#   VESK_FUZZ_TARGETS     the targets to run (default: all four)
#   VESK_FUZZ_BUILD_DIR   the build folder (default build-fuzz)
#   VESK_JOBS             parallel build jobs (default: all cores)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VESK_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${VESK_FUZZ_SECONDS:-60}"
jobs="${VESK_JOBS:-$(nproc)}"
targets=(${VESK_FUZZ_TARGETS:-state-block presets-file size-file audio})

# As in the sanitizer tests: -O1 with line tables, release assertions. Every object carries
# the fuzzer's coverage instrumentation; only the targets link its main.
flags="-O1 -g1 -DNDEBUG -fsanitize=fuzzer-no-link"

echo "== libFuzzer, $seconds s per target: $build"
cmake -S "$root" -B "$build" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
    -DVESK_SANITIZE=address,undefined \
    -DVESK_BUILD_TESTS=OFF \
    -DVESK_BUILD_FUZZERS=ON > /dev/null

executables=()
for target in "${targets[@]}"; do
    executables+=("vesk-$target-fuzzer")
done
cmake --build "$build" -j "$jobs" --target "${executables[@]}"

# Sanitizer runtimes map memory at fixed places; run without address-space randomisation
# when the kernel allows it, as the sanitizer tests do.
run_without_aslr=()
if command -v setarch > /dev/null && setarch "$(uname -m)" -R true 2> /dev/null; then
    run_without_aslr=(setarch "$(uname -m)" -R)
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

status=0
summary=()

for target in "${targets[@]}"; do
    # The corpus grows in the build folder; the seeds in the repository stay as they are.
    corpus="$build/corpus/$target"
    artifacts="$build/artifacts/$target"
    log="$build/fuzz-$target.log"
    mkdir -p "$corpus" "$artifacts"

    echo "== $target: $seconds s"
    if "${run_without_aslr[@]}" "$build/fuzz/vesk-$target-fuzzer" \
        -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" \
        "$corpus" "$root/fuzz/corpus/$target" > "$log" 2>&1; then
        result="ok"
    else
        result="FAILED (input in $artifacts, log in $log)"
        tail -n 60 "$log"
        status=1
    fi

    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
    summary+=("$target: ${runs:-?} executions in $seconds s, corpus $(ls "$corpus" | wc -l) inputs: $result")
done

echo
printf '%s\n' "${summary[@]}"
exit $status
