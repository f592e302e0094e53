#!/usr/bin/env bash
# Fuzzes the matcher and the whole command over the fake platform, about 60 s
# per target, both at once. Any finding fails CI: the log shows the decoded
# case and the input is left in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive
apt-get install -y cmake clang libclang-rt-14-dev

cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DHOPDIR_FUZZ=ON -DHOPDIR_WERROR=ON \
  -DBUILD_TESTING=OFF
cmake --build build-fuzz -j"$(nproc)" --target match_fuzzer command_fuzzer
mkdir -p build-fuzz/artifacts
targets=(match_fuzzer command_fuzzer)
pids=()
for target in "${targets[@]}"; do
  # New inputs go to a scratch folder; the committed seeds stay as they are.
  rm -rf "build-fuzz/corpus-$target" && mkdir -p "build-fuzz/corpus-$target"
  "build-fuzz/$target" -max_total_time=60 -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$target-" \
    "build-fuzz/corpus-$target" "fuzz/corpus/$target" >"build-fuzz/$target.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  log="build-fuzz/${targets[$i]}.log"
  if wait "${pids[$i]}"; then
    echo "== ${targets[$i]}: no findings"
    grep -E '^(Done|stat::)' "$log" || true
  else
    echo "== ${targets[$i]}: found a fault"
    grep -v '^"' "$log" | tail -n 80
    status=1
  fi
done
exit "$status"
