# Sourced by the test scripts: start_private_xvfb starts an Xvfb server on a
# display number of its own choosing (so that runs at the same time never
# share one), waits until it is ready, exports DISPLAY and sets xvfb_pid.
# -noreset: a server that resets when its last client leaves refuses the
# connections that arrive meanwhile, and the atoms a test program interns
# before the framework looks them up would then be missing.
start_private_xvfb()
{
    local ready
    ready=$(mktemp -u)
    mkfifo "$ready"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$ready" >/dev/null 2>&1 &
    xvfb_pid=$!
    local number
    read -r number < "$ready"
    rm -f "$ready"
    export DISPLAY=":$number"
}
