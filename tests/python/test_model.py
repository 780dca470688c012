"""The Python package's Model: every method, its errors, and agreement with the command-line tool."""
import json
import pydoc
import shutil
import threading
import time

import numpy as np
import pytest

import zetmatrix
from conftest import CORPUS, DEMO, TOOL_DATA, run_tool


def by_settings(model):
    """The phrases keyed by their submatrix's settings instead of its ID (IDs follow the order in
    which submatrices were first needed, which differs between models learned apart)."""
    keys = {s["id"]: (s["matrixType"], s["meter"], s["texture"], s["musicStyle"], s["soundFamily"], s["language"],
                      s["preprocessing"])
            for s in model.info()["submatrices"]}
    return {(keys[sub], path): counters for (sub, path), counters in model.phrases()}


def learned(*paths, **kwargs):
    model = zetmatrix.Model(**kwargs)
    model.learn([str(p) for p in paths])
    return model


def test_round_trip_gives_the_tools_model_and_the_tools_generated_files(tunes_and_text, tmp_path):
    run_tool("learn", tunes_and_text, "-o", tmp_path / "tool.zmx", "--quiet")
    with zetmatrix.Model() as model:
        summary = model.learn(tunes_and_text)
        assert summary["learned"] == 6 and summary["refused"] == [] and summary["items"] > 0
        model.save(tmp_path / "py.zmx")
    with zetmatrix.Model.load(tmp_path / "py.zmx") as ours, zetmatrix.Model.load(tmp_path / "tool.zmx") as tools:
        phrases = dict(ours.phrases())
        assert len(phrases) > 1000 and phrases == dict(tools.phrases())

        ours.generate_midi(tmp_path / "py.mid", 90, seed=7, meter="4/4")
        run_tool("generate", tmp_path / "tool.zmx", "-n", 90, "-o", tmp_path / "tool.mid", "--seed", 7, "--meter", "4/4")
        assert (tmp_path / "py.mid").read_bytes() == (tmp_path / "tool.mid").read_bytes()

        language = next(s["language"] for s in ours.info()["submatrices"] if s["kind"] == "text")
        text = ours.generate(400, seed=3, language=language)
        tool_text = run_tool("generate", tmp_path / "tool.zmx", "-n", 400, "-o", "-", "--language", language, "--seed", 3).stdout
        assert isinstance(text, bytes) and len(text) > 100
        assert text == tool_text
        # No seed: the tool's default seed; and what was generated before does not matter.
        default = run_tool("generate", tmp_path / "tool.zmx", "-n", 200, "-o", "-", "--language", language).stdout
        assert ours.generate(200, language=language) == default
        assert ours.generate(400, seed=3, language=language) == text
        ours.generate_midi(tmp_path / "again.mid", 90, seed=7, meter="4/4")
        assert (tmp_path / "again.mid").read_bytes() == (tmp_path / "tool.mid").read_bytes()


@pytest.mark.parametrize("tempo, key", [(72, "Eb"), (96.5, "e"), (None, "f#"), (140, None)])
def test_generate_midi_sets_tempo_and_key_as_the_tool_does(tmp_path, tempo, key):
    run_tool("learn", DEMO / "tunes", "-o", tmp_path / "m.zmx", "--quiet")
    options = (["--tempo", tempo] if tempo is not None else []) + (["--key", key] if key is not None else [])
    run_tool("generate", tmp_path / "m.zmx", "-n", 60, "-o", tmp_path / "tool.mid", "--seed", 4, *options)
    with zetmatrix.Model.load(tmp_path / "m.zmx") as model:
        model.generate_midi(tmp_path / "py.mid", 60, seed=4, tempo=tempo, key=key)
        model.generate_midi(tmp_path / "learned.mid", 60, seed=4)
    assert (tmp_path / "py.mid").read_bytes() == (tmp_path / "tool.mid").read_bytes()
    assert (tmp_path / "py.mid").read_bytes() != (tmp_path / "learned.mid").read_bytes()


def test_info_is_the_tools_json(tunes_and_text, tmp_path):
    run_tool("learn", tunes_and_text, "-o", tmp_path / "m.zmx", "--quiet")
    tool_info = json.loads(run_tool("info", tmp_path / "m.zmx", "--json").stdout)
    with zetmatrix.Model.load(tmp_path / "m.zmx") as model:
        assert model.info() == tool_info
        kinds = {s["kind"] for s in model.info()["submatrices"]}
        assert kinds == {"midi", "text"}


def test_learning_lists_refused_files_and_strict_raises_naming_the_file(tmp_path):
    folder = tmp_path / "mixed"
    folder.mkdir()
    shutil.copy(DEMO / "tunes" / "boys.mid", folder)
    shutil.copy(TOOL_DATA / "not-midi.mid", folder)
    with zetmatrix.Model() as model:
        summary = model.learn(folder)
        assert summary["learned"] == 1
        assert summary["refused"] == [(str(folder / "not-midi.mid"), "not a Standard MIDI file")]
        rows = {row["file"]: row for row in summary["files"]}
        learned = rows[str(folder / "boys.mid")]
        assert learned["status"] == "learned" and "reason" not in learned
        assert learned["tracks"] >= 1 and learned["notes"] == summary["items"]
        assert rows[str(folder / "not-midi.mid")] == {
            "file": str(folder / "not-midi.mid"), "kind": "midi", "status": "refused",
            "reason": "not a Standard MIDI file", "tracks": 0, "notes": 0}
        with pytest.raises(OSError, match="not-midi.mid: not a Standard MIDI file"):
            model.learn(folder / "not-midi.mid", strict=True)


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda m, tmp: m.learn(tmp / "missing"), OSError, "no such file or folder"),
        (lambda m, tmp: m.learn([]), ValueError, "at least one"),
        (lambda m, tmp: m.learn(DEMO / "tunes", kind="wav"), ValueError, "kind must be"),
        (lambda m, tmp: m.save(tmp / "no-folder" / "m.zmx"), OSError, "does not exist"),
        (lambda m, tmp: m.generate(10), zetmatrix.Error, "the model is empty"),
        (lambda m, tmp: m.generate(0), ValueError, "at least 1"),
        (lambda m, tmp: m.generate(5, submatrix=1, meter="3/4"), ValueError, "exclude each other"),
        (lambda m, tmp: m.learn_sequence([1, 2.5]), TypeError, "integers"),
        (lambda m, tmp: m.learn_sequence(np.array([1.0, 2.0])), TypeError, "integers"),
        (lambda m, tmp: m.learn_sequence(np.zeros((2, 2), dtype=int)), ValueError, "one dimension"),
        (lambda m, tmp: m.learn_sequence([1, 2**40]), ValueError, "32 bits"),
        (lambda m, tmp: m.learn_sequence([]), ValueError, "empty"),
        (lambda m, tmp: m.learn_sequence([5]), ValueError, "too short for submatrix 0"),
        (lambda m, tmp: m.generate(2**40), ValueError, "count must be at least 1, not 1099511627776"),
        (lambda m, tmp: m.generate(5, submatrix=-1), ValueError, "submatrix must be at least 0"),
        (lambda m, tmp: m.generate("5"), TypeError, "count must be an integer, not str"),
        (lambda m, tmp: m.learn_sequence("text"), TypeError, "bytes"),
        (lambda m, tmp: m.score([1, 2, 3]), zetmatrix.Error, "no integer series submatrix"),
        (lambda m, tmp: m.score(tmp / "missing.mid"), OSError, "no such file"),
        (lambda m, tmp: m.merge(m), ValueError, "itself"),
        (lambda m, tmp: m.generate_midi(tmp / "x.mid", 5, tempo=2000), ValueError, "tempo: 2000"),
        (lambda m, tmp: m.generate_midi(tmp / "x.mid", 5, tempo=0), ValueError, "tempo: 0"),
        (lambda m, tmp: m.generate_midi(tmp / "x.mid", 5, key="H"), ValueError, "key: 'H' is not a key"),
        (lambda m, tmp: m.generate_midi(tmp / "x.mid", 5, tempo="fast"), TypeError, "tempo must be a number"),
        (lambda m, tmp: m.generate_midi(tmp / "x.mid", 5, key=2), TypeError, "key must be a key name"),
    ],
)
def test_bad_arguments_and_files_raise_the_right_exception(tmp_path, call, error, message):
    with zetmatrix.Model() as model:
        with pytest.raises(error, match=message) as caught:
            call(model, tmp_path)
        if error is not TypeError:
            assert isinstance(caught.value, zetmatrix.Error)


@pytest.mark.parametrize(
    "kwargs, message",
    [
        ({"level": "basic"}, "level must be"),
        ({"kind": "mp3"}, "kind must be"),
        ({"max_length": 0}, "max_length"),
        ({"max_length": 5000}, "max_length"),
        ({"max_length": 2**40}, "max_length must be 1 ... 4096, not 1099511627776"),
        ({"max_length": 2**70}, "max_length must be 1 ... 4096"),
        ({"settings": {"Language": -5}}, "Language is a language ID"),
        ({"settings": {"NoSuchParameter": 1}}, "unknown parameter"),
        ({"settings": {"Language": "two"}}, "not an integer"),
    ],
)
def test_bad_model_arguments_are_value_errors(kwargs, message):
    with pytest.raises(ValueError, match=message):
        zetmatrix.Model(**kwargs)


def test_loading_what_is_not_a_model_is_an_os_error(tmp_path):
    (tmp_path / "junk.zmx").write_bytes(b"not a model at all" * 20)
    for path, message in [(tmp_path / "junk.zmx", "not a model file"), (tmp_path / "none.zmx", "no such file"),
                          (tmp_path, "not a file")]:
        with pytest.raises(zetmatrix.FileError, match=message):
            zetmatrix.Model.load(path)


def test_integer_series_from_lists_and_arrays_learn_alike_generate_and_score():
    series = np.random.default_rng(5).integers(0, 6, 400).tolist()
    with zetmatrix.Model(max_length=6) as from_list, zetmatrix.Model(max_length=6) as from_array:
        first = from_list.learn_sequence(series)
        assert from_array.learn_sequence(np.array(series, dtype=np.int16)) == first
        assert dict(from_list.phrases()) == dict(from_array.phrases())
        assert from_list.info()["submatrices"][0]["kind"] == "integers"
        assert from_list.info()["submatrices"][0]["maxPhraseLength"] == 6

        drawn = from_list.generate(500, seed=11)
        assert drawn.dtype == np.int32 and drawn.shape == (500,)
        assert np.array_equal(drawn, from_array.generate(500, seed=11))
        # The profile learns differences: every step drawn is a step of the series.
        assert set(np.diff(drawn).tolist()) <= set(np.diff(series).tolist())

        seen = from_list.score(series[:100])
        shuffled = from_list.score(list(np.random.default_rng(1).permutation(series[:100])))
        assert seen["items"] == len(seen["log2Probabilities"]) > 0
        assert seen["averageLog2Probability"] > shuffled["averageLog2Probability"]
        assert seen["perplexity"] == pytest.approx(2 ** -seen["averageLog2Probability"])
        assert np.all(seen["log2Probabilities"] <= 0)


def test_text_sequences_and_music_items():
    text = (DEMO / "text" / "tom-sawyer-chapter-1.txt").read_bytes()
    with zetmatrix.Model(max_length=8) as model:
        assert model.learn_sequence(text) == len(text)
        drawn = model.generate(300, seed=2)
        assert isinstance(drawn, bytes) and len(drawn) >= 290
        assert model.score(text[:500])["averageLog2Probability"] > model.score(bytes(reversed(text[:500])))["averageLog2Probability"]
        model.learn(DEMO / "tunes" / "boys.mid")
        (tune,) = [s["id"] for s in model.info()["submatrices"] if s["kind"] == "midi"][:1]
        notes = model.generate(40, seed=1, submatrix=tune)
        assert notes.shape == (40, 3)
        assert np.all((notes[:, 0] >= 0) & (notes[:, 0] < 128))


def test_file_scores_are_the_tools(tunes_and_text, tmp_path):
    run_tool("learn", tunes_and_text, "-o", tmp_path / "m.zmx", "--quiet")
    tune = DEMO / "tunes" / "boys.mid"
    tool = json.loads(run_tool("score", tmp_path / "m.zmx", tune, "--json").stdout)["files"][0]
    with zetmatrix.Model.load(tmp_path / "m.zmx") as model:
        ours = model.score(tune)
        assert ours["best"] == tool["best"]
        assert [s["submatrix"] for s in ours["scores"]] == [s["submatrix"] for s in tool["scores"]]
        for a, b in zip(ours["scores"], tool["scores"]):
            assert a["items"] == b["items"]
            assert a["averageLog2Probability"] == pytest.approx(b["averageLog2Probability"], rel=1e-12)


def test_merged_halves_are_the_whole_and_refusals_say_why(tmp_path):
    tunes = sorted((CORPUS / "midi-music").glob("*.mid"))
    with learned(*tunes) as whole, learned(*tunes[:2]) as first, learned(*tunes[2:]) as second:
        second.save(tmp_path / "second.zmx")
        first.merge(second)
        assert by_settings(first) == by_settings(whole)
        # How the second model's music was played follows its submatrices to their IDs here.
        first.save(tmp_path / "merged.zmx")
        identities = {m: {row["id"]: tuple(row[k] for k in ("meter", "texture", "soundFamily"))
                          for row in m.info()["submatrices"]} for m in (first, second)}
        merged, theirs = (json.loads((tmp_path / f"{name}.zmx.music.json").read_text())["submatrices"]
                          for name in ("merged", "second"))
        carried = {identities[second][int(i)]: e for i, e in theirs.items()}
        here = {identities[first][int(i)]: e for i, e in merged.items()}
        assert carried and all(here[key].get("opening") for key in carried)
        with zetmatrix.Model(level="full") as full:
            with pytest.raises(zetmatrix.Error, match="full-level model cannot be merged into a medium-level"):
                first.merge(full)
        second.close()
        with pytest.raises(ValueError, match="other model is closed"):
            first.merge(second)


def test_a_closed_model_says_so_on_every_method(tmp_path):
    with zetmatrix.Model() as model:
        model.learn_sequence([1, 2, 3, 1, 2, 3])
        assert not model.closed
    assert model.closed
    assert "closed" in repr(model)
    calls = [
        lambda: model.learn(DEMO / "tunes"), lambda: model.learn_sequence([1, 2]), lambda: model.generate(3),
        lambda: model.generate_midi(tmp_path / "x.mid", 3), lambda: model.score([1, 2]), lambda: model.info(),
        lambda: model.save(tmp_path / "x.zmx"), lambda: model.phrases(), lambda: model.level,
    ]
    for call in calls:
        with pytest.raises(zetmatrix.UsageError, match="the model is closed"):
            call()
    model.close()  # closing twice is harmless


def test_settings_reach_the_global_parameters(tmp_path):
    with zetmatrix.Model(settings={"Language": 2}, max_length=10) as model:
        model.learn(DEMO / "text")
        (text,) = [s for s in model.info()["submatrices"] if s["kind"] == "text"]
        assert text["language"] == 2 and text["maxPhraseLength"] == 10


def test_learning_and_generation_release_the_interpreter_lock():
    text = (DEMO / "text" / "tom-sawyer-chapter-1.txt").read_bytes() * 6
    model = zetmatrix.Model(max_length=48)
    window = {}

    def learn():
        window["start"] = time.perf_counter()
        model.learn_sequence(text)
        model.generate(20000, seed=1)
        window["end"] = time.perf_counter()

    worker = threading.Thread(target=learn)
    ticks = []
    worker.start()
    while worker.is_alive():
        ticks.append(time.perf_counter())
    worker.join()
    model.close()
    inside = [t for t in ticks if window["start"] < t < window["end"]]
    assert window["end"] - window["start"] > 0.02
    assert len(inside) > 100, "the main thread ran while the model learned and generated"


def test_another_model_answers_while_one_learns():
    # Each model has a lock of its own: a call on another model does not wait for the learning.
    text = (DEMO / "text" / "tom-sawyer-chapter-1.txt").read_bytes() * 60
    learning = zetmatrix.Model(max_length=48)
    other = zetmatrix.Model()
    worker = threading.Thread(target=lambda: learning.learn_sequence(text))
    worker.start()
    time.sleep(0.05)  # the learning is in the library now
    for call in (other.info, lambda: other.level, lambda: repr(other), lambda: other.learn_sequence([1, 2, 3])):
        call()
    still_learning = worker.is_alive()
    worker.join()
    learning.close()
    other.close()
    assert still_learning, "the other model answered only after the learning ended"


def test_two_models_on_two_threads_learn_and_generate_as_one_after_the_other(tunes_and_text):
    def work(paths, seed):
        with zetmatrix.Model(max_length=12) as model:
            model.learn(paths)
            generated = model.generate(300, seed=seed)
            return by_settings(model), generated if isinstance(generated, bytes) else generated.tolist()

    jobs = [([tunes_and_text / "tunes"], 1), ([tunes_and_text / "text"], 2)]
    expected = [work(*job) for job in jobs]
    got = [None, None]

    def run(i):
        got[i] = work(*jobs[i])

    threads = [threading.Thread(target=run, args=(i,)) for i in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert got == expected


def test_help_shows_the_docstrings():
    page = pydoc.render_doc(zetmatrix.Model, renderer=pydoc.plaintext)
    for phrase in ["close() it", "learn_sequence", "Learns files and folders", "Generates `count` items",
                   "How probable a file or a sequence is", "as `zetmatrix info --json`", "Adds the counters"]:
        assert phrase in page
    assert "zetmatrix.distributed" in zetmatrix.__doc__


def test_a_music_file_is_scored_track_by_track_as_the_tool_scores_it(tmp_path):
    """Each track in the submatrix learning would put it in; a track no submatrix fits says why."""
    boys, coleraine = DEMO / "tunes" / "boys.mid", DEMO / "tunes" / "coleraine.mid"
    with learned(boys) as model:
        model.save(tmp_path / "boys.zmx")
        for tune in (boys, coleraine):
            tool = json.loads(run_tool("score", tmp_path / "boys.zmx", tune, "--json").stdout)["files"][0]
            assert model.score(tune) == tool

        own = model.score(boys)
        rows = own["tracks"]
        assert len(rows) == 3 and all(r["file"] == str(boys) and r["meter"] == "6/8" for r in rows)
        assert len({r["submatrix"] for r in rows}) == 3 and None not in {r["submatrix"] for r in rows}
        assert own["items"] == sum(r["items"] for r in rows)
        weighted = sum(r["items"] * r["averageLog2Probability"] for r in rows) / own["items"]
        assert own["averageLog2Probability"] == pytest.approx(weighted, rel=1e-12)
        assert own["bitsPerItem"] == -own["averageLog2Probability"] < 1.0

        other = model.score(coleraine)
        left = [r for r in other["tracks"] if r["submatrix"] is None]
        scored = [r for r in other["tracks"] if r["submatrix"] is not None]
        assert left and scored
        assert all(r["reason"].startswith("no submatrix of meter 6/8, texture ") and "items" not in r for r in left)
        assert other["items"] == sum(r["items"] for r in scored)


def test_phrases_come_one_at_a_time_and_are_what_info_counts():
    with learned(DEMO / "tunes" / "boys.mid") as model:
        phrases = model.phrases()
        assert iter(phrases) is phrases and not isinstance(phrases, (list, dict))
        (submatrix, path), (written, with_successor, without_predecessor) = next(phrases)
        assert written >= with_successor and written >= without_predecessor and written > 0 and path
        rows = model.info()["submatrices"]
        assert sum(1 for _ in model.phrases()) == model.info()["phrases"] == sum(r["phrases"] for r in rows)
        for row in rows:
            assert sum(1 for _ in model.phrases(submatrix=row["id"])) == row["phrases"]


@pytest.mark.parametrize(
    "series, prime, continued",
    [
        ([1, 2, 3, 5, 8, 13, 21], [1, 2, 3], [5, 8, 13, 21]),
        ([100, 101, 103, 106, 110], [100, 101], [103, 106, 110]),
    ],
)
def test_a_prime_continues_a_series_in_its_range(series, prime, continued):
    with zetmatrix.Model() as model:
        sid = model.learn_sequence(series)
        # Without a prime the differences are rebuilt from 0; with one, the series goes on from it.
        assert model.generate(len(continued), submatrix=sid, prime=prime).tolist() == continued
        assert model.generate(len(continued), submatrix=sid, prime=np.array(prime)).tolist() == continued
        rows = np.array(prime).reshape(-1, 1)  # one row of values per item
        assert model.generate(len(continued), submatrix=sid, prime=rows).tolist() == continued


def test_a_prime_continues_a_text_after_its_words():
    with zetmatrix.Model() as model:
        model.learn_sequence(b"the cat sat on the mat. " * 20)
        assert model.generate(2, prime=b"on the c") == b"at"


def test_a_full_level_model_with_words_is_the_tools(tmp_path):
    """Learning, word generation, scoring and info at the full level agree with the tool's."""
    text = CORPUS / "text" / "en-tom-sawyer-1.txt"
    run_tool("learn", text, "-o", tmp_path / "tool.zmx", "--level", "full", "--words", "--word-length", 3, "--quiet")
    with zetmatrix.Model(level="full", words=True, word_length=3) as model:
        assert model.learn(text)["learned"] == 1
        model.save(tmp_path / "py.zmx")
        levels = model.info()["wordLevels"]
        assert len(levels) == 1 and levels[0]["text"] == 0
        words = model.generate(60, seed=9, words=True)
        assert words == run_tool("generate", tmp_path / "tool.zmx", "--words", "-n", 60, "-o", "-", "--seed", 9).stdout
        assert words == model.generate(60, seed=9, words=True)
        known = set(text.read_bytes().split())
        assert all(w in known for w in words.split()) and len(words.split()) >= 50
        scored = model.score(text.read_bytes())
        assert scored["words"]["submatrix"] == levels[0]["words"] and scored["words"]["items"] > 500
        tools = json.loads(run_tool("score", tmp_path / "tool.zmx", text, "--json").stdout)["files"][0]["words"][0]
        assert tools["items"] == scored["words"]["items"]
        assert tools["averageLog2Probability"] == pytest.approx(scored["words"]["averageLog2Probability"])
    with zetmatrix.Model.load(tmp_path / "py.zmx") as ours, zetmatrix.Model.load(tmp_path / "tool.zmx") as tools:
        assert dict(ours.phrases()) == dict(tools.phrases())
    with pytest.raises(zetmatrix.UsageError):
        zetmatrix.Model(words=True)
    with pytest.raises(zetmatrix.UsageError):
        zetmatrix.Model(level="full", word_length=3)
