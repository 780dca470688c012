"""Distributed learning on a local Dask cluster: shards learned on worker processes and merged in a
tree give the counters of learning the corpus in one process, also when a worker dies.

The corpus is tunes and text. Kern files are left out of the equality: a track of no single sound
family (every kern track) joins the first submatrix of its meter and texture whatever its family,
so where such tracks land depends on the files learned before them, and shards see fewer files."""
import os
import shutil
import subprocess
import sys

import pytest
from dask.distributed import Client, LocalCluster

import zetmatrix
import zetmatrix.distributed as zd
from conftest import CORPUS, TOOL_DATA
from test_model import by_settings


@pytest.fixture(scope="module")
def corpus(tmp_path_factory):
    folder = tmp_path_factory.mktemp("corpus")
    for part in ["midi-music", "text"]:
        shutil.copytree(CORPUS / part, folder / part)
    shutil.copy(TOOL_DATA / "not-midi.mid", folder / "midi-music" / "not-midi.mid")
    return folder


@pytest.fixture(scope="module")
def one_process(corpus):
    with zetmatrix.Model() as model:
        summary = model.learn(corpus)
        yield by_settings(model), summary


@pytest.fixture(scope="module")
def client():
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster:
        with Client(cluster) as c:
            yield c


def test_four_shards_on_two_workers_have_the_counters_of_one_process(corpus, one_process, client, tmp_path):
    expected, summary = one_process
    finished = []
    report = zd.learn([corpus], tmp_path / "m.zmx", client=client, shards=4,
                      progress=lambda shard, done, total: finished.append((shard.index, done, total)))
    assert sorted(i for i, _, _ in finished) == [0, 1, 2, 3] and finished[-1][1:] == (4, 4)
    assert report.failed_shards == []
    assert sorted(report.refused) == sorted(summary["refused"]) and len(summary["refused"]) == 1
    assert sum(s.learned for s in report.shards) == summary["learned"]
    with zetmatrix.Model.load(tmp_path / "m.zmx") as merged:
        assert by_settings(merged) == expected
    assert sorted(os.listdir(tmp_path)) == ["m.zmx"], "the shard models are cleaned up"


def test_a_worker_that_dies_is_retried_and_the_result_is_the_same(corpus, one_process, tmp_path, monkeypatch):
    marker = tmp_path / "a-worker-died"
    monkeypatch.setenv("ZETMATRIX_TEST_KILL_WORKER_ONCE", str(marker))
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster:
        with Client(cluster) as c:
            report = zd.learn([corpus], tmp_path / "m.zmx", client=c, shards=4)
    assert marker.exists(), "one shard task ended its worker process"
    assert report.failed_shards == []
    with zetmatrix.Model.load(tmp_path / "m.zmx") as merged:
        assert by_settings(merged) == one_process[0]


def test_a_shard_of_bad_files_reports_them_and_the_others_go_on(corpus, client, tmp_path):
    bad = tmp_path / "corpus" / "a-bad"
    bad.mkdir(parents=True)
    for name in ["x.mid", "y.mid"]:
        shutil.copy(TOOL_DATA / "not-midi.mid", bad / name)
    shutil.copytree(corpus / "midi-music", tmp_path / "corpus" / "b-music")
    report = zd.learn([tmp_path / "corpus"], tmp_path / "m.zmx", client=client, shards=4)
    first = report.shards[0]
    assert first.files == [str(bad / "x.mid"), str(bad / "y.mid")]
    assert first.error == "nothing learned, every file was refused"
    assert first.refused == [(str(bad / "x.mid"), "not a Standard MIDI file"), (str(bad / "y.mid"), "not a Standard MIDI file")]
    assert [s.error for s in report.shards[1:]] == [None, None, None]
    with zetmatrix.Model() as music:
        music.learn(corpus / "midi-music")
        with zetmatrix.Model.load(tmp_path / "m.zmx") as merged:
            assert by_settings(merged) == by_settings(music)


def test_nothing_learned_anywhere_is_an_error(client, tmp_path):
    bad = tmp_path / "bad"
    bad.mkdir()
    shutil.copy(TOOL_DATA / "not-midi.mid", bad / "x.mid")
    with pytest.raises(zetmatrix.Error, match="every shard failed"):
        zd.learn([bad], tmp_path / "m.zmx", client=client)
    assert not (tmp_path / "m.zmx").exists()


def test_split_into_shards_keeps_the_order_and_evens_the_sizes():
    files = [f"f{i}" for i in range(10)]
    assert zd.split_into_shards(files, 4) == [files[0:3], files[3:6], files[6:8], files[8:10]]
    assert zd.split_into_shards(files[:2], 5) == [["f0"], ["f1"]]
    with pytest.raises(ValueError):
        zd.split_into_shards(files, 0)


def test_the_command_line_prints_a_line_per_shard(corpus, tmp_path):
    command = [sys.executable, "-m", "zetmatrix.distributed", str(corpus), "-o", str(tmp_path / "m.zmx"),
               "--scheduler", "local:2", "--shards", "3"]
    result = subprocess.run(command, capture_output=True, text=True, timeout=300)
    assert result.returncode == 0, result.stderr
    shard_lines = [line for line in result.stderr.splitlines() if line.startswith("shard ")]
    assert [line.split()[1] for line in shard_lines] == ["1/3", "2/3", "3/3"]
    assert "refused" in result.stderr and "learned 9 files in 3 shards" in result.stdout
    assert (tmp_path / "m.zmx").exists()

    usage = subprocess.run(command[:-1] + ["0"], capture_output=True, text=True, timeout=300)
    assert usage.returncode == 2 and "--shards must be at least 1" in usage.stderr
    missing = subprocess.run(command[:3] + [str(tmp_path / "none"), "-o", str(tmp_path / "n.zmx"), "--scheduler", "local:1"],
                             capture_output=True, text=True, timeout=300)
    assert missing.returncode == 1 and "no such file or folder" in missing.stderr
