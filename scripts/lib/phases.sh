# Sourced by the scripts: runs a named phase and says how long it took, in
# wall time and in CPU time (user and system, of every process the phase ran).
# When ONDRIX_PHASE_LOG names a file, each phase's figures are added to it, so
# .ci/run can print them all at the end.

# Sets _cpu_user and _cpu_system to the CPU milliseconds of this shell's
# finished children. `times` must run in this shell: in a command
# substitution it would report the subshell's children, which are none.
_phase_cpu_now() {
    local file line
    file="$(mktemp)"
    times >"$file"
    { read -r line; read -r line; } <"$file"
    rm -f "$file"
    local pattern='^([0-9]+)m([0-9]+)\.([0-9]{3})s ([0-9]+)m([0-9]+)\.([0-9]{3})s$'
    if [[ $line =~ $pattern ]]; then
        _cpu_user=$(( (10#${BASH_REMATCH[1]} * 60 + 10#${BASH_REMATCH[2]}) * 1000 + 10#${BASH_REMATCH[3]} ))
        _cpu_system=$(( (10#${BASH_REMATCH[4]} * 60 + 10#${BASH_REMATCH[5]}) * 1000 + 10#${BASH_REMATCH[6]} ))
    else
        _cpu_user=0 _cpu_system=0
    fi
}

# "12m05s" for a number of milliseconds.
_phase_minutes() {
    local seconds=$(( $1 / 1000 ))
    printf '%dm%02ds' $(( seconds / 60 )) $(( seconds % 60 ))
}

# One line of the phase table: name, wall, user, system (all milliseconds).
_phase_row() {
    printf '%-34s %9s %9s %9s' "$1" "$(_phase_minutes "$2")" "$(_phase_minutes "$3")" "$(_phase_minutes "$4")"
}

run_phase() {
    local name="$1"; shift
    local start=$SECONDS status=0
    _phase_cpu_now
    local user_before=$_cpu_user system_before=$_cpu_system
    echo "==> $name"
    "$@" || status=$?
    _phase_cpu_now
    local wall=$(( (SECONDS - start) * 1000 ))
    local user=$(( _cpu_user - user_before )) system=$(( _cpu_system - system_before ))
    printf '==> %s: %s wall, %s user, %s system%s\n' "$name" "$(_phase_minutes $wall)" \
        "$(_phase_minutes $user)" "$(_phase_minutes $system)" "$([ $status -eq 0 ] || echo " (failed)")"
    if [ -n "${ONDRIX_PHASE_LOG:-}" ]; then
        printf '%s%s\n' "$(_phase_row "$name" $wall $user $system)" \
            "$([ $status -eq 0 ] || echo "  FAILED")" >>"$ONDRIX_PHASE_LOG"
    fi
    return $status
}
