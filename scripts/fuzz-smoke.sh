#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for a bounded time
# on its seed corpus. Fails when a target crashes, hangs, leaks or reports undefined
# behaviour; the input that did it is left in build-fuzz/artifacts/.
#
#   scripts/fuzz-smoke.sh [seconds per target]   (default 20; FUZZ_TIME works too)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
seconds="${1:-${FUZZ_TIME:-20}}"
targets=(data_archive ini_file block_text script resource_archive packed_block
  pack_round_trip rescale image text_table frames_holder animation_set ogg model_file
  credits_text markup_tag arcade_sound level_file episode_list definitions high_score_file
  save_file
  model_section default_weapons glyph_list object_definition alien_definition
  surface_load screen_config episode_start text_font music)
# FUZZ_TARGETS="a b" runs only those.
if [ -n "${FUZZ_TARGETS:-}" ]; then read -r -a targets <<<"$FUZZ_TARGETS"; fi

start=$(date +%s)
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DKR_FUZZ=ON -DKR_TESTS=OFF >/dev/null
nice cmake --build "$build" -j"${FUZZ_JOBS:-8}" --target fuzzers pelliwhirl_demo

corpus="$build/corpus"
artifacts="$build/artifacts"
mkdir -p "$artifacts"
# The demo archive's pictures seed the picture reader.
"$build/fuzz/fuzz_corpus" "$corpus" "$build/demo/pelliwhirl/archive"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
failed=()
for t in "${targets[@]}"; do
  dict=()
  if [ -f "$root/fuzz/$t.dict" ]; then dict=(-dict="$root/fuzz/$t.dict"); fi
  echo "fuzz-smoke: $t for ${seconds}s"
  if ! nice "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
      -artifact_prefix="$artifacts/$t-" -print_final_stats=1 "${dict[@]}" "$corpus/$t" \
      >"$build/fuzz-$t.log" 2>&1; then
    echo "fuzz-smoke: $t FAILED (log: $build/fuzz-$t.log)"
    tail -n 40 "$build/fuzz-$t.log"
    failed+=("$t")
  else
    grep -E '^stat::number_of_executed_units' "$build/fuzz-$t.log" || true
  fi
done

echo "fuzz-smoke: $(( $(date +%s) - start ))s in all"
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz-smoke: failed: ${failed[*]}"
  exit 1
fi
echo "fuzz-smoke: all targets passed"
