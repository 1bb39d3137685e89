# Sourced by the scripts that make build trees. New trees are made with Ninja
# when it is installed: it keeps both cores busy across targets, where make
# waits for each library before compiling what links it. A tree made before
# keeps the generator it was made with; CMAKE_GENERATOR set by the caller wins.
if [ -z "${CMAKE_GENERATOR:-}" ] && command -v ninja >/dev/null 2>&1; then
  export CMAKE_GENERATOR=Ninja
fi
