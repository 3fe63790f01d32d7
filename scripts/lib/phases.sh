# Sourced by the scripts: runs a named phase and says how long it took.
# When ONDRIX_PHASE_LOG names a file, each phase's time is added to it, so
# .ci/run can print them all at the end.
run_phase() {
    local name="$1"; shift
    local start=$SECONDS status=0
    echo "==> $name"
    "$@" || status=$?
    local took=$((SECONDS - start))
    printf '==> %s: %dm%02ds%s\n' "$name" $((took / 60)) $((took % 60)) "$([ $status -eq 0 ] || echo " (failed)")"
    if [ -n "${ONDRIX_PHASE_LOG:-}" ]; then
        printf '%-34s %4dm%02ds%s\n' "$name" $((took / 60)) $((took % 60)) "$([ $status -eq 0 ] || echo "  FAILED")" >>"$ONDRIX_PHASE_LOG"
    fi
    return $status
}
