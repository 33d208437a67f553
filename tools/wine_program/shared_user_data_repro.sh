#!/usr/bin/env bash
# Wine 8 fails to start a program now and then: "failed to map the shared user
# data: c0000018", exit code 1, before any module is loaded; with WINEDEBUG=-all
# nothing is said. Starts a builtin program N times in each of P parallel loops
# in the caller's prefix (load the machine beside it) and counts those ends.
#   shared_user_data_repro.sh [P] [N]
P=${1:-8} N=${2:-1000}
loader=$(command -v wine64 || echo /usr/lib/wine/wine64)
for p in $(seq "$P"); do
  for n in $(seq "$N"); do WINEDEBUG=-all,err+virtual "$loader" cmd /c exit 2>&1 </dev/null; done &
done | grep -c "failed to map the shared user data"
