"""zetmatrix: learn sequences into a sparse tree of counters and generate new ones from it.

Music (Standard MIDI and Humdrum kern files), 8-bit text and integer series are learned into a
model; generation draws each next item by variable-order context from the stored counts.

    import zetmatrix
    with zetmatrix.Model() as model:
        model.learn("data/demo/tunes")
        model.generate_midi("piece.mid", 120, seed=5)
        model.save("tunes.zmx")

See help(zetmatrix.Model). Distributed learning on a Dask cluster: zetmatrix.distributed.
"""

from ._zetmatrix import DEFAULT_SEED, Error, FileError, Model, UsageError

__all__ = ["Model", "Error", "UsageError", "FileError", "DEFAULT_SEED"]
