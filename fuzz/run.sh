#!/usr/bin/env bash
# Builds the libFuzzer target in build-fuzz/ and fuzzes the library for about SECONDS seconds
# (default 60). Exits non-zero when the fuzzer finds a crash, a sanitizer report, a broken
# invariant, a leak or a timeout; the input that did it is left in build-fuzz/artifacts/.
#
#   bash fuzz/run.sh 600                  # ten minutes
#   FUZZ_JOBS=8 bash fuzz/run.sh 600      # eight fuzzing processes sharing one corpus
#   bash fuzz/run.sh replay FILE...       # run inputs once, printing them as table rows
#   FUZZ_LIBRARY=DIR bash fuzz/run.sh 60  # fuzz a patched copy of library/ (a local experiment)
#   FUZZ_REFERENCE=REV bash fuzz/run.sh 60 # compare every result with library/ as of git REV
#   (FUZZ_BUILD=DIR builds and fuzzes in DIR instead of build-fuzz/, e.g. for such a run)
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FUZZ_BUILD:-$repo/build-fuzz}"  # another directory for a side experiment
library="$(cd "${FUZZ_LIBRARY:-$repo/library}" && pwd)"
cxx="${FUZZ_CXX:-clang++-14}"
flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
       -fno-sanitize-recover=all -I"$library" -I"$library/include")

build_fuzzer() {
  mkdir -p "$build/obj"
  local sources=("$library"/*.cpp) objects=() pids=()
  local fresh=1
  [ -x "$build/vorma_fuzz" ] || fresh=0
  local stamp="$library ${FUZZ_REFERENCE:-}"
  [ "$(cat "$build/library" 2>/dev/null)" = "$stamp" ] || fresh=0
  for f in "${sources[@]}" "$library"/*.h "$library"/include/*.h "$repo"/fuzz/* \
           "$repo"/tests/cases.h "$repo"/tests/robustness/fuzz_findings.h; do
    [ "$fresh" -eq 1 ] && [ "$f" -nt "$build/vorma_fuzz" ] && fresh=0
  done
  [ "$fresh" -eq 1 ] && return 0
  echo "fuzz: building $build/vorma_fuzz with $cxx"
  # The library's objects are compiled for fuzzing only (-fsanitize=fuzzer-no-link); the
  # harness's own warnings are errors, as everywhere in the project.
  for f in "${sources[@]}"; do
    local o="$build/obj/$(basename "${f%.cpp}").o"
    objects+=("$o")
    "$cxx" "${flags[@]/-fsanitize=fuzzer,/-fsanitize=fuzzer-no-link,}" -DVORMA32_BUILDING \
      -c "$f" -o "$o" & pids+=($!)
  done
  "$cxx" "${flags[@]}" -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Werror \
    ${FUZZ_REFERENCE:+-DVORMA_FUZZ_REFERENCE} \
    -c "$repo/fuzz/vorma_fuzz.cpp" -o "$build/obj/vorma_fuzz.o" & pids+=($!)
  "$cxx" "${flags[@]}" -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion -Werror \
    -c "$repo/fuzz/second_evaluator.cpp" -o "$build/obj/second_evaluator.o" & pids+=($!)
  for p in "${pids[@]}"; do wait "$p"; done
  [ -n "${FUZZ_REFERENCE:-}" ] && build_reference
  "$cxx" "${flags[@]}" "${objects[@]}" "$build/obj/vorma_fuzz.o" "$build/obj/second_evaluator.o" \
    "${reference_objects[@]}" -o "$build/vorma_fuzz"
  "$cxx" -std=c++20 -O1 -Wall -Wextra -Werror -I"$repo/tests" -I"$repo/tests/robustness" \
    "$repo/fuzz/make_corpus.cpp" -o "$build/make_corpus"
  echo "$stamp" > "$build/library"
}

# The library as of git revision FUZZ_REFERENCE, with its namespace and exports renamed so that
# it links beside the library under test.
reference_objects=()
build_reference() {
  local src="$build/reference" pids=() path
  rm -rf "$src" && mkdir -p "$src/include" "$build/obj/reference"
  for path in $(git -C "$repo" ls-tree -r --name-only "$FUZZ_REFERENCE" library/); do
    case "$path" in
      library/include/*.h) git -C "$repo" show "$FUZZ_REFERENCE:$path" > "$src/include/${path##*/}" ;;
      library/*/*) ;;
      library/*.cpp | library/*.h) git -C "$repo" show "$FUZZ_REFERENCE:$path" > "$src/${path##*/}" ;;
    esac
  done
  cp "$repo/fuzz/reference_shim.cpp" "$src/"
  local renames=(-Dvorma=vorma_reference -DExpres=reference_Expres -DExpresA=reference_ExpresA
                 -DChkexpr=reference_Chkexpr -DChkexprA=reference_ChkexprA)
  for f in "$src"/*.cpp; do
    local o="$build/obj/reference/$(basename "${f%.cpp}").o"
    reference_objects+=("$o")
    "$cxx" -std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined \
      -fno-sanitize-recover=all -I"$src" -I"$src/include" "${renames[@]}" -c "$f" -o "$o" & pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p"; done
  echo "fuzz: comparing with library/ as of $FUZZ_REFERENCE"
}

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_stack_use_after_return=1:strict_string_checks=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

build_fuzzer
# The locale runs need a locale with a decimal comma; generated here when root.
bash "$repo/tests/robustness/generate_locales.sh" de_DE.UTF-8

if [ "${1:-}" = replay ]; then
  shift
  VORMA_FUZZ_PRINT=1 exec "$build/vorma_fuzz" -runs=1 "$@"
fi

seconds="${1:-60}"
jobs="${FUZZ_JOBS:-1}"
rm -rf "$build/seeds"
mkdir -p "$build/seeds" "$build/corpus" "$build/artifacts"
"$build/make_corpus" "$build/seeds"

args=(-max_total_time="$seconds" -timeout=20 -max_len=4096 -print_final_stats=1
      -dict="$repo/fuzz/vorma.dict" -artifact_prefix="$build/artifacts/")
failed() {
  tail -n 60 "$1"
  echo "fuzz: FAILED; the input is in $build/artifacts/ (replay: bash fuzz/run.sh replay FILE)" >&2
  exit 1
}
if [ "$jobs" -gt 1 ]; then
  # Several processes start from a merge of the seeds, which leaves out, without a word, any
  # seed that fails: each seed runs once on its own first.
  "$build/vorma_fuzz" -runs=0 -timeout=20 -artifact_prefix="$build/artifacts/" "$build/seeds" \
    > "$build/seeds.log" 2>&1 || failed "$build/seeds.log"
  args+=(-fork="$jobs")
fi
echo "fuzz: $seconds s, $jobs process(es), corpus $build/corpus"
"$build/vorma_fuzz" "${args[@]}" "$build/corpus" "$build/seeds" > "$build/fuzz.log" 2>&1 ||
  failed "$build/fuzz.log"
grep -E '^(stat::|#[0-9]+ *DONE)' "$build/fuzz.log" || tail -n 5 "$build/fuzz.log"
echo "fuzz: no findings in $seconds s"
