"""A child forked while another thread of the parent is inside a parallel
call runs its own parallel calls, whatever the parent's pool was doing at
the fork. Many forks in a fresh interpreter; each child has an alarm, so a
child that hangs ends by a signal and fails the test, and the whole run has
a timeout."""

import subprocess
import sys
import textwrap

import pytest

from helpers import needs_fork

pytestmark = needs_fork

SCRIPT = textwrap.dedent(
    """
    import os, signal, sys, threading
    import numpy as np
    import veltranefunc as vf
    import veltranefunc_arrays as va

    variables, digits, samples = 50, 10, 4000
    layout = va.layout_bin([0] * variables, [(1 << digits) - 1] * variables)
    names = [[v, d] for v in range(variables) for d in range(digits)]
    labels = [tuple(name) for name in names]
    matrix = np.random.default_rng(5).integers(0, 2, (samples, variables * digits), np.int8)
    expected = np.asarray(va.decode_bin(matrix, labels, names, *layout))

    n = 300
    square = vf.pow_lin(vf.Lin(range(n), [1.0] * n))
    def busy_decode():
        va.decode_bin(matrix, labels, names, *layout)
    def busy_add():
        va.add_quad_list([square] * 4, [1.0, 2.0, 3.0, 4.0])

    fork_process = os.fork  # before the busy thread: where it is missing, nothing waits
    stop = False
    busy = {busy}
    thread = threading.Thread(target=lambda: [busy() for _ in iter(lambda: stop, True)])
    thread.start()
    outcomes = []
    try:
        for fork in range({forks}):
            pid = fork_process()
            if pid == 0:
                signal.alarm(20)
                try:
                    ok = np.array_equal(np.asarray(va.decode_bin(matrix, labels, names, *layout)),
                                        expected)
                    ok = ok and vf.times_coef_list(2.0, [1.0] * 300_000)[-1] == 2.0
                except BaseException:
                    ok = False
                os._exit(0 if ok else 1)
            _, status = os.waitpid(pid, 0)
            if os.WIFSIGNALED(status):
                outcomes.append(f"fork {fork}: hung, ended by signal {os.WTERMSIG(status)}")
            elif os.WEXITSTATUS(status) != 0:
                outcomes.append(f"fork {fork}: wrong result")
    finally:
        stop = True
        thread.join()
    print("\\n".join(outcomes) or "all children finished")
    """
)


@pytest.mark.parametrize("busy", ["busy_decode", "busy_add"])
def test_children_forked_during_parallel_calls_finish(busy):
    script = SCRIPT.replace("{busy}", busy).replace("{forks}", "100")
    try:
        result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                                timeout=600)
    except subprocess.TimeoutExpired:
        pytest.fail("the forking parent hung")
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "all children finished"
