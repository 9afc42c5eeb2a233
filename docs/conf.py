# Sphinx configuration: Markdown pages (MyST), the furo theme, no autodoc
# (the modules are native; the reference is written by hand).

project = "veltranefunc"
author = "the veltranefunc developers"
copyright = "the veltranefunc developers"
release = "0.1.0"

extensions = ["myst_parser"]
source_suffix = {".md": "markdown"}
exclude_patterns = ["_build"]
myst_enable_extensions = ["colon_fence", "deflist"]
myst_heading_anchors = 3

html_theme = "furo"
html_title = "veltranefunc"
html_static_path = []
