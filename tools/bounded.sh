# Bounded waits for the scripts (sourced): each ends in a failure that names
# what it waited for.

# bounded SECONDS WHAT COMMAND...: runs the command, ended (TERM, then KILL ten
# seconds later) once it has run SECONDS; returns its status.
bounded() {
    local seconds="$1" what="$2" status=0
    shift 2
    timeout --kill-after=10 "$seconds" "$@" || status=$?
    if [ $status -eq 124 ] || [ $status -eq 137 ]; then
        echo "$what did not end within $seconds s" >&2
    fi
    return $status
}

# reap_within PID SECONDS WHAT: waits for the background job PID to end and
# returns its status; past SECONDS it is killed and 124 returned.
reap_within() {
    local pid="$1" seconds="$2" what="$3" tenths=0
    while kill -0 "$pid" 2>/dev/null; do
        if [ $tenths -ge $((seconds * 10)) ]; then
            kill -KILL "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
            echo "$what did not end within $seconds s" >&2
            return 124
        fi
        sleep 0.1
        tenths=$((tenths + 1))
    done
    local status=0
    wait "$pid" 2>/dev/null || status=$?
    return $status
}
