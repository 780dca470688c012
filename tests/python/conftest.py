import os
import shutil
import subprocess
from pathlib import Path

import pytest

SOURCE = Path(os.environ.get("ZETMATRIX_SOURCE", Path(__file__).resolve().parents[2]))
TOOL = os.environ.get("ZETMATRIX_TOOL", "zetmatrix")
DEMO = SOURCE / "data" / "demo"
CORPUS = SOURCE / "tests" / "data" / "corpus"
TOOL_DATA = SOURCE / "tests" / "data" / "tools"


def run_tool(*args, check=True):
    """Runs the command-line tool; returns the completed process (stdout as bytes)."""
    result = subprocess.run([TOOL, *map(str, args)], capture_output=True)
    if check and result.returncode != 0:
        raise AssertionError(f"zetmatrix {' '.join(map(str, args))} failed: {result.stderr.decode()}")
    return result


@pytest.fixture
def tunes_and_text(tmp_path):
    """A small corpus folder: the demo tunes and the demo text."""
    folder = tmp_path / "corpus"
    shutil.copytree(DEMO / "tunes", folder / "tunes")
    shutil.copytree(DEMO / "text", folder / "text")
    return folder
