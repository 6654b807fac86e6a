#!/bin/sh
# Runs a test program inside a private network namespace that holds only loopback, so that its DDS
# traffic and its fixed loopback ports never meet another test run on this machine. Where the
# machine allows no such namespace the program runs as it is (the DDS tests then also keep to a
# domain id of their own).
if unshare -rn true 2>/dev/null; then
    exec unshare -rn sh -c 'ip link set lo up && exec "$@"' run-isolated "$@"
fi
exec "$@"
