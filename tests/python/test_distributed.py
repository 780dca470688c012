"""Distributed learning on a local Dask cluster: a planning pass, tasks learned on worker processes
and one assembly give the counters of learning the corpus in one process (tunes, kern and text),
also when a worker dies.

A run is bounded in time (the cluster's start-up, each task) and leaves nothing behind: its shard
folder goes when it ends, and what a run killed outright left goes with the next run."""
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import textwrap
import time
from pathlib import Path

import pytest
from dask.distributed import Client, LocalCluster

import zetmatrix
import zetmatrix.distributed as zd
from conftest import CORPUS, TOOL_DATA
from test_model import by_settings
from zetmatrix.distributed.planning import cut_into_tasks


@pytest.fixture(scope="module")
def corpus(tmp_path_factory):
    folder = tmp_path_factory.mktemp("corpus")
    for part in ["midi-music", "kern", "text"]:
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


def sidecar_by_identity(model, path):
    """The music sidecar's entries keyed by what their submatrices are for instead of their IDs."""
    identities = {row["id"]: zd._identity(row) for row in model.info()["submatrices"]}
    entries = json.loads((Path(str(path) + ".music.json")).read_text())["submatrices"]
    return {identities[int(i)]: entry for i, entry in entries.items()}


@pytest.fixture(scope="module")
def one_process_sidecar(corpus, tmp_path_factory):
    path = tmp_path_factory.mktemp("one") / "one.zmx"
    with zetmatrix.Model() as model:
        model.learn(corpus)
        model.save(path)
        return sidecar_by_identity(model, path)


@pytest.mark.parametrize("shards, texts", [(4, "whole"), (16, "cut"), (16, "shared")],
                         ids=["texts-whole", "texts-cut", "texts-shared"])
def test_shards_on_two_workers_have_the_counters_of_one_process(shards, texts, corpus, one_process, client,
                                                                 one_process_sidecar, tmp_path):
    expected, summary = one_process
    finished = []
    report = zd.learn([corpus], tmp_path / "m.zmx", client=client, shards=shards, cut_texts=texts == "cut",
                      share_texts=texts == "shared",
                      progress=lambda shard, done, total: finished.append((shard.index, done, total)))
    tasks = len(report.shards)
    assert sorted(i for i, _, _ in finished) == list(range(tasks)) and finished[-1][1:] == (tasks, tasks)
    # Cut or shared texts are learned by several shards; whole ones by one. The corpus has two texts
    # of each language, so a shared text's shares are joined before they merge with the other text.
    shared = {f for s in report.shards for f in s.files if sum(f in t.files for t in report.shards) > 1}
    assert bool(shared) == (texts != "whole") and all(f.endswith(".txt") for f in shared)
    assert all(s.share_of in shared for s in report.shards if s.share_of) and \
        any(s.share_of for s in report.shards) == (texts == "shared")
    assert report.failed_shards == []
    assert sorted(report.refused) == sorted(summary["refused"]) and len(summary["refused"]) == 3
    assert sum(s.learned for s in report.shards) == summary["learned"]
    with zetmatrix.Model.load(tmp_path / "m.zmx") as merged:
        assert by_settings(merged) == expected
        # How the music was played comes along; a submatrix learned by one shard has the entry one
        # process gives it (one learned by several keeps the first's: the sidecar keeps no tallies).
        sidecar = sidecar_by_identity(merged, tmp_path / "m.zmx")
        assert sidecar.keys() == one_process_sidecar.keys()
        alone = [i for i in sidecar if sum(i in r.identities for r in report.shards) == 1]
        assert alone and all(sidecar[i] == one_process_sidecar[i] for i in alone)
    assert sorted(os.listdir(tmp_path)) == ["m.zmx", "m.zmx.music.json"], "the shard models are cleaned up"


def test_shards_on_the_threads_of_one_worker_have_the_counters_of_one_process(corpus, one_process, tmp_path):
    # Two threads of one worker process learn and merge their shards side by side.
    expected, _ = one_process
    with LocalCluster(n_workers=1, threads_per_worker=2, processes=True, dashboard_address=None) as cluster:
        with Client(cluster) as c:
            assert list(c.nthreads().values()) == [2]
            report = zd.learn([corpus], tmp_path / "m.zmx", client=c, shards=4)
    assert report.failed_shards == []
    with zetmatrix.Model.load(tmp_path / "m.zmx") as merged:
        assert by_settings(merged) == expected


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


def test_bad_files_are_reported_and_the_others_go_on(corpus, client, tmp_path):
    bad = tmp_path / "corpus" / "a-bad"
    bad.mkdir(parents=True)
    for name in ["x.mid", "y.mid"]:
        shutil.copy(TOOL_DATA / "not-midi.mid", bad / name)
    shutil.copytree(corpus / "midi-music", tmp_path / "corpus" / "b-music")
    report = zd.learn([tmp_path / "corpus"], tmp_path / "m.zmx", client=client, shards=4)
    assert sorted(report.refused) == [(str(bad / "x.mid"), "not a Standard MIDI file"),
                                      (str(bad / "y.mid"), "not a Standard MIDI file"),
                                      (str(tmp_path / "corpus" / "b-music" / "not-midi.mid"), "not a Standard MIDI file")]
    assert report.failed_shards == []
    with zetmatrix.Model() as music:
        music.learn(corpus / "midi-music")
        with zetmatrix.Model.load(tmp_path / "m.zmx") as merged:
            assert by_settings(merged) == by_settings(music)


def test_texts_learned_in_shares_join_by_copying_into_the_model_of_one_process(client, tmp_path):
    # One text of each language: each text's shares join with the other models in one pass, and
    # the model equals one process's, its records (element counts, index ranges) included.
    corpus = tmp_path / "corpus"
    shutil.copytree(CORPUS / "midi-music", corpus / "midi-music")
    (corpus / "text").mkdir()
    for name in ["de-grimm-maerchen-1.txt", "en-tom-sawyer-2.txt"]:
        shutil.copy(CORPUS / "text" / name, corpus / "text" / name)
    report = zd.learn([corpus], tmp_path / "m.zmx", client=client, shards=8)
    shares = [s for s in report.shards if s.share_of]
    assert {s.share_of for s in shares} == {str(corpus / "text" / "de-grimm-maerchen-1.txt"),
                                            str(corpus / "text" / "en-tom-sawyer-2.txt")}
    assert all(len(s.files) == 1 for s in shares) and len(shares) >= 4
    with zetmatrix.Model() as whole, zetmatrix.Model.load(tmp_path / "m.zmx") as joined:
        summary = whole.learn(corpus)
        assert by_settings(joined) == by_settings(whole)
        rows = lambda m: sorted((tuple(sorted(r.items())) for r in m.info()["submatrices"] if r.pop("id") >= 0),
                                key=lambda r: repr(r))
        assert rows(joined) == rows(whole)
    assert sum(s.learned for s in report.shards) == summary["learned"]
    assert sum(s.items for s in report.shards) == summary["items"]


def test_texts_stay_whole_when_learning_skips_determined_phrases(client, tmp_path):
    # Whether a phrase is determined depends on phrases of other first values: no shares then.
    settings = {"IncludeOverdeterminedRules": 0}
    report = zd.learn([CORPUS / "text"], tmp_path / "m.zmx", client=client, shards=16, settings=settings)
    assert not any(s.share_of for s in report.shards) and report.failed_shards == []
    with zetmatrix.Model(settings=settings) as whole, zetmatrix.Model.load(tmp_path / "m.zmx") as joined:
        whole.learn(CORPUS / "text")
        assert by_settings(joined) == by_settings(whole)


def test_shares_cover_every_byte_once_and_balance_what_occurs():
    counts = [0] * 256
    for value, n in {32: 900, 101: 500, 110: 300, 116: 280, 97: 260, 46: 20, 10: 15}.items():
        counts[value] = n
    shares = zd.planning.share_values(counts, 3)
    assert sorted(v for s in shares for v in s) == list(range(256))
    loads = [sum(counts[v] for v in s) for s in shares]
    assert max(loads) - min(loads) <= 300 and min(len(s) for s in shares) >= 80


def test_text_pieces_cut_where_the_plan_allows_add_up_to_the_whole(tmp_path):
    text = CORPUS / "text" / "de-grimm-maerchen-1.txt"
    data = text.read_bytes()
    with zetmatrix.Model() as whole, zetmatrix.Model() as pieces, zetmatrix.Model() as miscut:
        [plan] = whole._plan([str(text)])
        assert plan["kind"] == "text" and plan["items"] == len(data) and plan["refusal"] == ""
        cuts = plan["cuts"]
        assert len(cuts) >= 3 and all(data[c - 1:c] in (b".", b"!", b";") and data[c] <= 32 for c in cuts)
        whole.learn(text)
        bounds = [0] + cuts[:: max(1, len(cuts) // 3)][1:4] + [len(data)]
        for begin, end in zip(bounds, bounds[1:]):
            pieces._learn_text_piece(str(text), begin, end, plan["language"])
        assert by_settings(pieces) == by_settings(whole)
        # Cut inside a sentence, the pieces hold other phrases: the equality above can fail.
        middle = cuts[0] + 20
        assert middle not in cuts
        miscut._learn_text_piece(str(text), 0, middle, plan["language"])
        miscut._learn_text_piece(str(text), middle, len(data), plan["language"])
        assert by_settings(miscut) != by_settings(whole)


def test_models_of_distinct_submatrices_join_by_copying(tmp_path):
    parts = [CORPUS / "midi-music", CORPUS / "text"]
    for i, part in enumerate(parts):
        with zetmatrix.Model() as model:
            model.learn(part)
            model.save(tmp_path / f"{i}.zmx")
    origins = zetmatrix._zetmatrix._assemble([str(tmp_path / "0.zmx"), str(tmp_path / "1.zmx")], str(tmp_path / "j.zmx"))
    assert [i for i, _ in origins] == sorted(i for i, _ in origins) and {i for i, _ in origins} == {0, 1}
    with zetmatrix.Model() as one, zetmatrix.Model.load(tmp_path / "j.zmx") as joined:
        one.learn(parts)
        assert by_settings(joined) == by_settings(one)
        assert [s["id"] for s in joined.info()["submatrices"]] == list(range(len(origins)))
        assert all(len(joined.generate(30, seed=3, submatrix=s["id"])) > 0 for s in joined.info()["submatrices"])

    # Models that would not fit in one block together are refused before anything is written.
    for i in range(2):
        data = bytearray((tmp_path / f"{i}.zmx").read_bytes())
        data[544:548] = (70_000_000).to_bytes(4, "little")  # the highest position taken
        (tmp_path / f"big{i}.zmx").write_bytes(data)
    with pytest.raises(zetmatrix.Error, match="more than the 134217728 one model's block holds"):
        zetmatrix._zetmatrix._assemble([str(tmp_path / "big0.zmx"), str(tmp_path / "big1.zmx")], str(tmp_path / "x.zmx"))
    assert not (tmp_path / "x.zmx").exists()

    with zetmatrix.Model(level="full") as full:
        full.learn(CORPUS / "text")
        full.save(tmp_path / "full.zmx")
    with pytest.raises(zetmatrix.Error, match="only models of the medium level"):
        zetmatrix._zetmatrix._assemble([str(tmp_path / "full.zmx"), str(tmp_path / "0.zmx")], str(tmp_path / "x.zmx"))
    assert not (tmp_path / "x.zmx").exists()


def test_models_that_are_not_shares_of_one_text_are_not_joined_as_shares(tmp_path):
    text = CORPUS / "text" / "en-tom-sawyer-1.txt"
    size = text.stat().st_size
    with zetmatrix.Model() as m:
        [plan] = m._plan([str(text)])

    def share(name, values, path=text, end=size, also=None):
        with zetmatrix.Model() as model:
            model._learn_text_piece(str(path), 0, end, plan["language"], values)
            if also is not None:
                model.learn(also)
            model.save(tmp_path / name)
        return str(tmp_path / name)

    vowels = [ord(c) for c in "aeiouAEIOU"]
    rest = [v for v in range(256) if v not in vowels]
    # Both hold the phrases that begin with "e".
    overlapping = [share("a.zmx", vowels), share("b.zmx", rest + [ord("e")])]
    with pytest.raises(zetmatrix.Error, match="both hold phrases that begin with 101: they are not shares"):
        zetmatrix._zetmatrix._assemble(overlapping, str(tmp_path / "x.zmx"), [[0, 1]])
    # The second learned a shorter text: its root counts other sequences.
    other = [share("c.zmx", vowels), share("d.zmx", rest, end=size // 2)]
    with pytest.raises(zetmatrix.Error, match="counts other sequences at its root"):
        zetmatrix._zetmatrix._assemble(other, str(tmp_path / "x.zmx"), [[0, 1]])
    with pytest.raises(zetmatrix.Error, match="share group names a model that is not there"):
        zetmatrix._zetmatrix._assemble(other, str(tmp_path / "x.zmx"), [[0, 2]])
    assert not (tmp_path / "x.zmx").exists()
    # The same shares, honestly split, join into the whole text's model; the tunes only the first
    # share's model holds come along as they are.
    music = CORPUS / "midi-music"
    zetmatrix._zetmatrix._assemble([share("e.zmx", vowels, also=music), share("f.zmx", rest)], str(tmp_path / "j.zmx"),
                                   [[0, 1]])
    with zetmatrix.Model() as whole, zetmatrix.Model.load(tmp_path / "j.zmx") as joined:
        whole.learn([text, music])
        assert by_settings(joined) == by_settings(whole)


def test_tasks_follow_the_submatrices_and_carry_similar_work():
    def plan(path, kind, items, keys, cuts=(), refusal=""):
        return {"path": path, "kind": kind, "items": items, "keys": list(keys), "cuts": list(cuts),
                "refusal": refusal, "language": 7 if kind == "text" else 0}

    plans = [plan("a.mid", "midi", 100, ["m 4/4"]), plan("b.mid", "midi", 100, ["m 3/4"]),
             plan("c.mid", "midi", 100, ["m 4/4", "m 3/4"]), plan("d.txt", "text", 3000, ["t 7"], range(100, 3000, 100)),
             plan("e.mid", "midi", 0, [], refusal="not a Standard MIDI file")]
    tasks = cut_into_tasks(plans, 3)
    units = [u for t in tasks for u in t]
    # Refused first, then by the rank of the first key: 4/4 (a, c), 3/4 (b), text.
    assert [u.path for u in units][:4] == ["e.mid", "a.mid", "c.mid", "b.mid"]
    pieces = [u for u in units if u.path == "d.txt"]
    assert len(pieces) >= 2 and pieces[0].begin == 0 and pieces[-1].end == 3000
    assert all(p.end == q.begin and p.end % 100 == 0 for p, q in zip(pieces, pieces[1:]))
    assert all(p.language == 7 for p in pieces)
    weights = [sum(u.weight for u in t) for t in tasks]
    assert len(tasks) == 3 and max(weights) - min(weights) <= max(u.weight for u in units)
    with pytest.raises(ValueError):
        cut_into_tasks(plans, 0)

    # Shared instead of cut: the text's shares are tasks of their own, in the text's place, and
    # together hold every byte value once.
    counts = [0] * 256
    for value, n in {32: 500, 101: 300, 110: 200, 116: 150}.items():
        counts[value] = n
    plans[3]["byte_counts"] = counts
    tasks = cut_into_tasks(plans, 3, cut_texts=False, share_texts=True)
    units = [u for t in tasks for u in t]
    shares = [u for u in units if u.path == "d.txt"]
    assert len(shares) >= 2 and all(u.is_share and u.end == 3000 and u.begin == 0 for u in shares)
    assert [u.share for u in shares] == list(range(len(shares))) and [u.counts_the_file for u in shares][:2] == [True, False]
    assert all(t == [u] for t in tasks for u in t if u.is_share)
    assert sorted(v for u in shares for v in u.first_values) == list(range(256))
    assert [u.path for u in units][:4] == ["e.mid", "a.mid", "c.mid", "b.mid"]
    assert abs(sum(u.weight for u in shares) - 3000) < 1e-6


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
    assert "refused" in result.stderr and "learned 13 files in 3 shards" in result.stdout
    assert (tmp_path / "m.zmx").exists()

    usage = subprocess.run(command[:-1] + ["0"], capture_output=True, text=True, timeout=300)
    assert usage.returncode == 2 and "--shards must be at least 1" in usage.stderr
    usage = subprocess.run(command + ["--shard-timeout", "-5"], capture_output=True, text=True, timeout=300)
    assert usage.returncode == 2 and "--shard-timeout must be more than 0 seconds" in usage.stderr
    missing = subprocess.run(command[:3] + [str(tmp_path / "none"), "-o", str(tmp_path / "n.zmx"), "--scheduler", "local:1"],
                             capture_output=True, text=True, timeout=300)
    assert missing.returncode == 1 and "no such file or folder" in missing.stderr


def _ended_process_id():
    process = subprocess.Popen([sys.executable, "-c", "pass"])
    process.wait()
    return process.pid


def _wait_until_ended(pids, seconds):
    deadline = time.monotonic() + seconds
    running = set(pids)
    while running and time.monotonic() < deadline:
        running = {pid for pid in running if not _has_ended(pid)}
        time.sleep(0.05)
    return running


def _has_ended(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return True
    return False


def test_a_local_cluster_whose_workers_never_start_ends_with_a_start_timeout(corpus, tmp_path):
    # Dask waits for a worker that never reports without end (a worker killed as it starts hung the
    # run so in about half the tries). Here each worker process sleeps as it starts, every time.
    hooks, started, out = tmp_path / "hooks", tmp_path / "started", tmp_path / "out"
    for folder in (hooks, started, out):
        folder.mkdir()
    (hooks / "sitecustomize.py").write_text(textwrap.dedent("""\
        import os, sys, time
        if "--multiprocessing-fork" in sys.argv:  # a worker process of the local cluster
            open(os.path.join(os.environ["ZETMATRIX_TEST_STARTED"], str(os.getpid())), "w").close()
            time.sleep(600)
        """))
    env = dict(os.environ, ZETMATRIX_TEST_STARTED=str(started),
               PYTHONPATH=os.pathsep.join([str(hooks), os.environ.get("PYTHONPATH", "")]))
    began = time.monotonic()
    result = subprocess.run([sys.executable, "-m", "zetmatrix.distributed", str(corpus), "-o", str(out / "m.zmx"),
                             "--scheduler", "local:2", "--start-timeout", "3"],
                            env=env, capture_output=True, text=True, timeout=120)
    assert result.returncode == 3, result.stderr
    assert "the local cluster of 2 workers did not start within 3 s: 0 of 2 joined (see --start-timeout)" \
        in result.stderr
    assert time.monotonic() - began < 60, "closing the half-started cluster is bounded too"
    assert os.listdir(out) == [], "no model, no shard folder"
    workers = [int(name) for name in os.listdir(started)]
    assert len(workers) >= 2, "the worker processes were started"
    left = _wait_until_ended(workers, 10)
    for pid in left:
        os.kill(pid, signal.SIGKILL)
    assert not left, "the worker processes end with the run"


def test_a_cluster_without_workers_ends_with_a_start_timeout(corpus, tmp_path):
    with LocalCluster(n_workers=0, processes=True, dashboard_address=None) as cluster, Client(cluster) as c:
        with pytest.raises(zd.ClusterStartTimeout, match=r"no worker joined the cluster at .* within 0.5 s"):
            zd.learn([corpus], tmp_path / "m.zmx", client=c, start_timeout=0.5)
    assert os.listdir(tmp_path) == []


def test_a_shard_that_runs_too_long_ends_with_a_shard_timeout(corpus, client, tmp_path):
    # No shard is learned and saved within a millisecond.
    with pytest.raises(zd.ShardTimeout) as caught:
        zd.learn([corpus], tmp_path / "m.zmx", client=client, shards=4, shard_timeout=0.001)
    assert str(caught.value) == ("nothing finished within 0.001 s (the shard timeout); still running or waiting: "
                                 "plan 0, plan 1")
    assert isinstance(caught.value, zetmatrix.Error) and isinstance(caught.value, TimeoutError)
    assert os.listdir(tmp_path) == [], "the shard folder is removed"


@pytest.mark.parametrize("name, value", [("start_timeout", 0), ("shard_timeout", -1), ("shard_timeout", "soon")])
def test_a_timeout_is_a_positive_number_of_seconds(name, value, tmp_path):
    with pytest.raises(zetmatrix.UsageError, match=name):
        zd.learn([CORPUS / "text"], tmp_path / "m.zmx", client=None, **{name: value})
    assert os.listdir(tmp_path) == []


@pytest.mark.parametrize("signum, exit_code, leaves_its_folder", [
    (signal.SIGKILL, -signal.SIGKILL, True),  # nothing can run: the next run removes the folder
    (signal.SIGTERM, 128 + signal.SIGTERM, False),  # the run unwinds and removes it itself
], ids=["SIGKILL", "SIGTERM"])
def test_what_a_run_ended_by_a_signal_leaves_goes_with_the_next_run(signum, exit_code, leaves_its_folder, corpus,
                                                                     client, tmp_path):
    host, ended, running = socket.gethostname(), _ended_process_id(), os.getpid()
    # The shard folder goes where the model goes (by default it would go to memory: the workers are local).
    run = subprocess.Popen([sys.executable, "-m", "zetmatrix.distributed", str(corpus), "-o", str(tmp_path / "m.zmx"),
                            "--scheduler", "local:1", "--shards", "9", "--workdir", str(tmp_path)],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        folder, deadline = None, time.monotonic() + 120
        while folder is None and run.poll() is None and time.monotonic() < deadline:
            folder = next((n for n in os.listdir(tmp_path) if n.startswith(".zetmatrix-shards-")), None)
            time.sleep(0.005)
        assert folder is not None, "the run makes its shard folder"
        assert folder.startswith(f".zetmatrix-shards-{host}-{run.pid}-")
        run.send_signal(signum)
        assert run.wait(timeout=60) == exit_code
    finally:
        if run.poll() is None:
            run.kill()
            run.wait()
        try:
            os.killpg(run.pid, signal.SIGKILL)  # worker processes the run's end left running, if any
        except ProcessLookupError:
            pass
    assert (tmp_path / folder).exists() == leaves_its_folder
    assert not (tmp_path / "m.zmx").exists()

    # What the next run leaves alone: the folders of a running process and of another host, names of
    # another form, and a temporary of the model of a running process.
    kept = [f".zetmatrix-shards-{host}-1-running", f".zetmatrix-shards-elsewhere.example-{ended}-other",
            ".zetmatrix-shards-abc123", f"m.zmx.zsave-{running}-5b7f"]
    for name in kept[:3]:
        (tmp_path / name).mkdir()
    (tmp_path / kept[3]).write_bytes(b"being written")
    (tmp_path / f"m.zmx.zsave-{ended}-9a3e").write_bytes(b"left by a killed run")
    zd.learn([corpus / "text"], tmp_path / "m.zmx", client=client, workdir=tmp_path)
    assert sorted(os.listdir(tmp_path)) == sorted(kept + ["m.zmx"])
