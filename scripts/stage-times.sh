# Sourced by scripts/test: `stage TITLE` begins a stage. Each stage's
# wall-clock time and the CPU time (user + system) of the processes it ran
# are printed when the next one begins, and all together when the script
# ends (also when it fails).
stage_lines=()
stage_title="install what is missing"
stage_wall=$SECONDS
stage_cpu=0
children_cpu() {  # CPU seconds of this script's finished child processes so far
  awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); print ($14 + $15) / hz }' /proc/$$/stat
}
end_stage() {
  local cpu
  cpu=$(children_cpu)
  stage_lines+=("$(awk -v w=$((SECONDS - stage_wall)) -v c="$cpu" -v c0="$stage_cpu" -v t="$stage_title" \
    'BEGIN { c -= c0; printf "%3dm%02ds wall %4dm%02ds CPU  %s", w / 60, w % 60, c / 60, c % 60, t }')")
  echo "-- ${stage_lines[-1]}"
  stage_wall=$SECONDS
  stage_cpu=$cpu
}
stage() {
  end_stage
  stage_title=$1
  echo "== $1"
}
report_stages() {
  end_stage >/dev/null
  echo "== time of each stage"
  printf '%s\n' "${stage_lines[@]}"
}
trap report_stages EXIT
