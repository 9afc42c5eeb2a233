import veltranefunc


def pytest_report_header(config):
    return f"veltranefunc from {veltranefunc.__file__}"
