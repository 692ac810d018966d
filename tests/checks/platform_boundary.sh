#!/usr/bin/env bash
# Only platform/ may include SDL, OpenGL, libopenmpt or libcurl headers.
set -u
root="$1"
cd "$root" || exit 2
hits=$(grep -rnE '#\s*include\s*[<"](SDL|GL/|EGL/|libopenmpt/|curl/|imgui)' \
  --include='*.h' --include='*.hpp' --include='*.cpp' \
  Engine game render3d arcade apps tools 2>/dev/null)
if [ -n "$hits" ]; then
  echo "platform headers included outside platform/:"
  echo "$hits"
  exit 1
fi
echo "platform boundary kept"
