# wait_for CHECK WHAT: runs CHECK until it passes, with a generous deadline for a loaded machine.
deadline_seconds=120
fail() { echo "FAIL: $*" >&2; exit 1; }
wait_for() {
    until_time=$(($(date +%s) + deadline_seconds))
    until "$1"; do
        if [ "$(date +%s)" -ge $until_time ]; then
            echo "FAIL: no $2 within $deadline_seconds s" >&2
            return 1
        fi
        sleep 0.2
    done
}
