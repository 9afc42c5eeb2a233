"""Entry points on a daemon thread that the interpreter ends at exit. The
thread waits for the interpreter lock inside a conversion (a __index__ or
__float__ that sleeps); during finalisation that wait ends the thread with a
forced unwind through the entry point, which must let it pass and touch no
Python object on its way. Each case runs in fresh interpreters with a
timeout, several times, as the thread is ended at a different point each
time."""

import subprocess
import sys
import textwrap

import pytest

SCRIPT = textwrap.dedent(
    """
    import os, tempfile, threading, time
    import veltranefunc as vf

    class Slow:
        # sleeping gives the interpreter lock away in the middle of a call
        def __index__(self):
            time.sleep(0.0005)
            return 1

        def __float__(self):
            time.sleep(0.0005)
            return 1.0

    lin = vf.Lin([0], [1.0])

    def call():
        {call}

    # open files to close at teardown make finalisation take a while
    files = [tempfile.TemporaryFile() for _ in range(50)]
    threading.Thread(target=lambda: [call() for _ in iter(int, 1)], daemon=True).start()
    time.sleep(0.1)
    """
)

RUNS = 4


@pytest.mark.parametrize(
    "call",
    [
        pytest.param("vf.where_list([Slow()], 1)", id="function"),
        pytest.param("vf.Lin([Slow()], [1.0])", id="constructor"),
        pytest.param("vf.Lin([], []).append(Slow(), 1.0)", id="method"),
        pytest.param("lin.index_list = [Slow()]", id="setter"),
        pytest.param("vf.add_lin(lin, lin, Slow(), 1.0)", id="shared-borrow"),
    ],
)
def test_daemon_thread_ended_inside_a_call_exits_cleanly(call):
    script = SCRIPT.replace("{call}", call)
    children = [
        subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True)
        for _ in range(RUNS)
    ]
    for child in children:
        try:
            _, stderr = child.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            child.kill()
            child.communicate()
            raise
        assert child.returncode == 0, stderr
        assert "FATAL" not in stderr and "terminate" not in stderr, stderr
