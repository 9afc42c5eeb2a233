"""The global pool across fork(): a child forked after parallel work can run
parallel work of its own. Runs in a fresh interpreter with a timeout, so a
hang fails the test instead of the whole run."""

import subprocess
import sys
import textwrap

import pytest

from helpers import needs_fork

pytestmark = needs_fork

CHILD_SCRIPT = textwrap.dedent(
    """
    import os
    import veltranefunc as vf

    xs = [float(k) for k in range(300_000)]       # well above the grain
    rows = [xs[:70_000]] * 6 + [[1.0]] * 2000     # nested maps
    quad = vf.Quad(list(range(len(rows))), [[0]] * len(rows), rows)

    def parallel_work(a):
        assert vf.times_coef_list(a, xs)[-1] == a * 299_999.0
        assert vf.times_coef_list_list(a, rows)[0][-1] == a * 69_999.0
        assert vf.times_quad(a, quad).coef_list_list[-1] == [a]

    parallel_work(2.0)
    {fork_point}
    pid = os.fork()
    if pid == 0:
        try:
            parallel_work(3.0)
        except BaseException:
            os._exit(1)
        os._exit(0)
    parallel_work(4.0)
    _, status = os.waitpid(pid, 0)
    assert os.waitstatus_to_exitcode(status) == 0, status
    print("done")
    """
)


@pytest.mark.parametrize(
    "fork_point",
    [
        "",
        # the pool is busy on another thread just before the fork
        "import threading; t = threading.Thread(target=parallel_work, args=(5.0,)); "
        "t.start(); t.join()",
    ],
)
def test_parallel_call_in_forked_child_finishes(fork_point):
    script = CHILD_SCRIPT.replace("{fork_point}", fork_point)
    result = subprocess.run(
        [sys.executable, "-c", script], capture_output=True, text=True, timeout=120
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "done"
