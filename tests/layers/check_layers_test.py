#!/usr/bin/env python3
"""The layer check's own cases: each plants one include in a small src/ tree
and expects the check to name it, or to let it pass."""
import importlib.machinery
import importlib.util
import pathlib
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-layers"
loader = importlib.machinery.SourceFileLoader("check_layers", str(SCRIPT))
moduleRecord = importlib.util.spec_from_loader("check_layers", loader)
check_layers = importlib.util.module_from_spec(moduleRecord)
loader.exec_module(check_layers)

# The headers the planted includes may name, so that bare names resolve.
TREE = ["app.h", "editing/document.h", "shell/winapi.h", "store/fs.h", "store/windows/support.h",
        "store/posix/support.h", "text/utf.h"]

# (file, planted line, what the offence must say; None when it is allowed)
CASES = [
    ("main.cpp", '#include "app.h"', None),
    ("app.cpp", '#include "editing/document.h"', None),
    ("editing/commands.cpp", '#include "shell/winapi.h"', None),
    ("editing/commands.cpp", '#include "store/fs.h"', None),
    ("shell/editor.cpp", '#include "text/utf.h"', None),
    ("store/note_files.cpp", '#include "fs.h"', None),
    ("store/windows/write.cpp", "#include <windows.h>", None),
    ("store/posix/fs.cpp", "#include <sys/stat.h>", None),
    ("store/windows/save_steps.cpp", '#include "store/windows/support.h"', None),
    ("store/windows/save_steps.cpp", '#include "store/fs.h"', None),
    ("store/posix/write.cpp", '#include "support.h"', None),
    ("shell/winapi_resolve_simulated.cpp", '#include "winsim/exports.h"', None),
    ("text/paths.cpp", "#include <string>", None),
    ("editing/commands.cpp", '// #include "app.h"', None),
    ("shell/controls.cpp", '#include "editing/document.h"', 'shell may not include "editing/document.h"'),
    ("shell/controls.h", '#  include "editing/document.h"', 'shell may not include "editing/document.h"'),
    ("store/note_files.cpp", '#include "shell/winapi.h"', 'store may not include "shell/winapi.h"'),
    ("text/paths.h", '#include "store/fs.h"', 'text may not include "store/fs.h"'),
    ("text/paths.cpp", "#include <shell/winapi.h>", "text may not include <shell/winapi.h>"),
    ("editing/document.cpp", '#include "app.h"', 'editing may not include "app.h"'),
    ("shell/winapi.cpp", '#include "winsim/exports.h"',
     'shell may not include "winsim/exports.h" (only the simulated resolver sees winsim)'),
    ("app.cpp", '#include "winsim/driver.h"', 'app may not include "winsim/driver.h"'),
    ("shell/winapi.cpp", '#include "tests/support/hook.h"',
     'shell may not include "tests/support/hook.h" (not a layer of src/)'),
    ("shell/winapi_resolve_windows.cpp", "#include <windows.h>", "shell may not include <windows.h>"),
    ("store/notes_folder.cpp", "#include <Windows.h>", "store may not include <Windows.h>"),
    ("store/windows/fs.cpp", "#include <unistd.h>", "store may not include <unistd.h>"),
    ("store/posix/fs.cpp", "#include <windows.h>", "store may not include <windows.h>"),
    ("store/save.cpp", "#include <windows.h>",
     "store may not include <windows.h> (the Windows headers are store/windows/'s)"),
    ("store/fs_windows.cpp", "#include <windows.h>", "store may not include <windows.h>"),
    ("store/recovery/files.cpp", "#include <sys/stat.h>", "store may not include <sys/stat.h>"),
    ("store/save.cpp", '#include "store/windows/support.h"',
     'store may not include "store/windows/support.h" (only store/windows/ includes its own headers)'),
    ("store/posix/write.cpp", '#include "store/windows/support.h"',
     'store may not include "store/windows/support.h" (only store/windows/ includes its own headers)'),
    ("editing/document.cpp", '#include "store/posix/support.h"',
     'editing may not include "store/posix/support.h" (only store/posix/ includes its own headers)'),
    ("text/paths.cpp", "#include <sys/types.h>", "text may not include <sys/types.h>"),
]


class PlantedIncludes(unittest.TestCase):
    def test_cases(self):
        for relative, line, expected in CASES:
            with self.subTest(file=relative, line=line), tempfile.TemporaryDirectory() as root:
                src = pathlib.Path(root) / "src"
                for header in TREE:
                    (src / header).parent.mkdir(parents=True, exist_ok=True)
                    (src / header).write_text("#pragma once\n")
                planted = src / relative
                planted.parent.mkdir(parents=True, exist_ok=True)
                planted.write_text(f"// first line\n{line}\n")
                offences = check_layers.check(src)
                if expected is None:
                    self.assertEqual(offences, [])
                else:
                    self.assertEqual(len(offences), 1, offences)
                    self.assertIn(f"{relative}:2: {expected}", offences[0])


if __name__ == "__main__":
    unittest.main()
