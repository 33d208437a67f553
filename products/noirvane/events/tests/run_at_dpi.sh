#!/bin/sh
# Runs a test program at another screen scale: in a prefix of its own whose
# registry is a copy of the run's prefix with LogPixels changed (Wine reads the
# scale once, at a program's start) and whose drive C is the run's.
#   run_at_dpi.sh DPI PROGRAM FILTER WORKDIR
set -u
dpi=$1 exe=$2 filter=$3 work=$4
base=${WINEPREFIX:?the run\'s Wine prefix}
prefix=$work/wineprefix-$dpi
rm -rf "$prefix"
mkdir -p "$prefix/dosdevices" || exit 1
cp "$base/system.reg" "$base/user.reg" "$base/userdef.reg" "$base/.update-timestamp" "$prefix/" || exit 1
ln -s "$base/drive_c" "$prefix/dosdevices/c:"
ln -s / "$prefix/dosdevices/z:"
hex=$(printf '%08x' "$dpi")
sed -i "s/^\"LogPixels\"=dword:.*/\"LogPixels\"=dword:$hex/" "$prefix/system.reg" "$prefix/user.reg"
if grep -q '^\[Control Panel\\\\Desktop\]' "$prefix/user.reg"; then
  sed -i "/^\[Control Panel\\\\\\\\Desktop\]/a \"LogPixels\"=dword:$hex" "$prefix/user.reg"
else
  printf '\n[Control Panel\\\\Desktop] 0\n"LogPixels"=dword:%s\n' "$hex" >>"$prefix/user.reg"
fi
WINEPREFIX=$prefix VM_NV_EXPECT_DPI=$dpi "$(dirname "$0")/../../../../scripts/wine-exe" "$exe" --gtest_filter="$filter" </dev/null
rc=$?
# This prefix's server ends once its last program has; wait for it.
WINEPREFIX=$prefix wineserver -w
exit $rc
