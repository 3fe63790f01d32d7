# Sourced by the scripts: runs a named phase and says how long it took, in
# wall time and in CPU time (user and system, of every process the phase ran).
# When ONDRIX_PHASE_LOG names a file, each phase's figures are added to it, so
# .ci/run can print them all at the end.

# The CPU seconds (user, system) of this shell's finished children. `times`
# must run in this shell, not in a command substitution's subshell, whose
# children are not ours.
_phase_cpu() {
    local file
    file="$(mktemp)"
    times >"$file"
    tail -1 "$file" | awk '{
        for (i = 1; i <= 2; i++) { split($i, p, "m"); sub("s", "", p[2]); t[i] = p[1] * 60 + p[2] }
        printf "%.1f %.1f\n", t[1], t[2] }'
    rm -f "$file"
}

_phase_minutes() {
    awk -v s="$1" 'BEGIN { printf "%dm%02ds", s / 60, s % 60 }'
}

run_phase() {
    local name="$1"; shift
    local start=$SECONDS status=0 before after
    before="$(_phase_cpu)"
    echo "==> $name"
    "$@" || status=$?
    after="$(_phase_cpu)"
    local took=$((SECONDS - start))
    local user system
    user="$(awk -v a="${after% *}" -v b="${before% *}" 'BEGIN { print a - b }')"
    system="$(awk -v a="${after#* }" -v b="${before#* }" 'BEGIN { print a - b }')"
    local line
    line="$(printf '%-34s %9s %9s %9s' "$name" "$(_phase_minutes "$took")" \
        "$(_phase_minutes "$user")" "$(_phase_minutes "$system")")"
    printf '==> %s: %s wall, %s user, %s system%s\n' "$name" "$(_phase_minutes "$took")" \
        "$(_phase_minutes "$user")" "$(_phase_minutes "$system")" "$([ $status -eq 0 ] || echo " (failed)")"
    if [ -n "${ONDRIX_PHASE_LOG:-}" ]; then
        printf '%s%s\n' "$line" "$([ $status -eq 0 ] || echo "  FAILED")" >>"$ONDRIX_PHASE_LOG"
    fi
    return $status
}
