"""Cutting a corpus into tasks of similar work, from a planning pass that read every file once.

A file's plan (Model._plan) names the submatrices it is learned into (its keys, in the order it
first needs them), how many items it holds and, for a text, where it may be cut into pieces whose
sentences are exactly those of the whole. The keys are what one process would choose, whichever
process reads the file, so the order in which keys first appear over the sorted files is the order
in which one process makes its submatrices.

Tasks are cut from the files ordered by their first key's rank (files of one submatrix lie side by
side, so most submatrices are learned within one task and copied, not merged), each task carrying
about the same work. A text larger than a task's share is split in one of two ways:
- into shares of its first values (the default): every share learns the whole text but writes only
  the phrases that begin with its own byte values, chosen so that the shares carry similar work.
  Their trees are disjoint below the root, so the assembly joins them by copying;
- into pieces cut at sentence ends, learned apart and merged by adding counters (slower: a merge
  costs more than learning, see the README).
Each share is a task of its own.
"""

from __future__ import annotations

import math
from dataclasses import dataclass
from typing import List, Optional, Sequence

# Learning cost of an item relative to a byte of text, measured on the shared corpus (CPU seconds
# per item with the default phrase lengths: a note is learned as a phrase of several values).
ITEM_COST = {"text": 1.0, "midi": 1.2, "kern": 1.2}
# A file the plan refuses is still learned (to report the learner's own reason), at this weight.
REFUSED_WEIGHT = 1.0


@dataclass(frozen=True)
class Unit:
    """A file, or a piece of a text file, learned as a whole on one worker."""

    path: str
    kind: str
    weight: float
    keys: tuple
    begin: int = 0
    end: Optional[int] = None  # None: the whole file
    language: int = 0
    index: int = 0             # the file's place in the sorted file list
    first_values: tuple = ()   # a share of a text: the byte values its phrases begin with (empty: all)
    share: int = 0             # which share of its text

    @property
    def is_piece(self) -> bool:
        return self.end is not None

    @property
    def is_share(self) -> bool:
        return bool(self.first_values)

    @property
    def counts_the_file(self) -> bool:
        """The unit that counts its file as learned: the file itself, its first piece or its first share."""
        return self.begin == 0 and self.share == 0


def key_order(plans: Sequence[dict]) -> dict:
    """Each key's rank: the order in which keys first appear over the files."""
    ranks = {}
    for plan in plans:
        for key in plan["keys"]:
            ranks.setdefault(key, len(ranks))
    return ranks


def _weight(plan: dict) -> float:
    if plan["refusal"] or not plan["keys"]:
        return REFUSED_WEIGHT
    return max(1.0, plan["items"] * ITEM_COST.get(plan["kind"], 1.0))


def _pieces(plan: dict, index: int, weight: float, share: float, cut_texts: bool) -> List[Unit]:
    """The file as one unit, or a text larger than a share cut at its allowed places into pieces
    of about a share each."""
    keys = tuple(plan["keys"])
    whole = Unit(plan["path"], plan["kind"], weight, keys, language=plan["language"], index=index)
    cuts = plan["cuts"]
    size = plan["items"]
    if not cut_texts or plan["kind"] != "text" or weight <= share * 1.25 or not cuts or size <= 0:
        return [whole]
    count = math.ceil(weight / share)
    chosen = []
    for i in range(1, count):
        wanted = size * i / count
        best = min(cuts, key=lambda c: abs(c - wanted))
        if (not chosen or best > chosen[-1]) and 0 < best < size:
            chosen.append(best)
    if not chosen:
        return [whole]
    bounds = [0] + chosen + [size]
    return [Unit(plan["path"], plan["kind"], weight * (end - begin) / size, keys, begin, end, plan["language"], index)
            for begin, end in zip(bounds, bounds[1:])]


def share_values(byte_counts: Sequence[int], count: int) -> List[tuple]:
    """The byte values 0 ... 255 in `count` disjoint shares that together hold them all, each
    share's occurrences as near the others' as whole values allow (the most frequent value first,
    each to the lightest share); values that never occur go round the shares."""
    loads = [0] * count
    shares: List[list] = [[] for _ in range(count)]
    counts = list(byte_counts) + [0] * (256 - len(byte_counts))
    unseen = 0
    for value in sorted(range(256), key=lambda v: (-counts[v], v)):
        if counts[value] > 0:
            lightest = min(range(count), key=lambda i: (loads[i], i))
        else:
            lightest, unseen = unseen % count, unseen + 1
        shares[lightest].append(value)
        loads[lightest] += counts[value]
    return [tuple(sorted(s)) for s in shares]


def _shares(plan: dict, index: int, weight: float, share: float) -> List[Unit]:
    """A text larger than a task's share as shares of its first values, of about a share each (as
    many as it holds shares, rounded: a share a little larger keeps the number of tasks down, and
    so the rounds a worker runs)."""
    keys = tuple(plan["keys"])
    counts = plan.get("byte_counts") or []
    total = sum(counts)
    count = max(2, round(weight / share))
    if total <= 0 or count < 2:
        return [Unit(plan["path"], plan["kind"], weight, keys, language=plan["language"], index=index)]
    return [Unit(plan["path"], plan["kind"], weight * sum(counts[v] for v in values if v < len(counts)) / total, keys,
                 0, plan["items"], plan["language"], index, values, i)
            for i, values in enumerate(share_values(counts, count))]


def cut_into_tasks(plans: Sequence[dict], tasks: int, cut_texts: bool = True,
                   share_texts: bool = False) -> List[List[Unit]]:
    """The units of the planned files in about `tasks` groups of similar weight, in order of the
    keys' ranks (refused files first; within a key, files in their sorted order). A text larger
    than a share is cut into pieces with cut_texts, else split into shares of its first values with
    share_texts (each share a group of its own); otherwise every text stays whole (no submatrix is
    then learned by two tasks)."""
    if tasks < 1:
        raise ValueError("tasks must be at least 1")
    if not plans:
        return []
    ranks = key_order(plans)
    weights = [_weight(p) for p in plans]
    share = sum(weights) / tasks
    units = []
    for index, (plan, weight) in enumerate(zip(plans, weights)):
        if share_texts and not cut_texts and plan["kind"] == "text" and weight > share * 1.25:
            units.extend(_shares(plan, index, weight, share))
        else:
            units.extend(_pieces(plan, index, weight, share, cut_texts))
    units.sort(key=lambda u: (ranks[u.keys[0]] if u.keys else -1, u.index, u.begin, u.share))  # pieces keep the weight
    groups: List[List[Unit]] = []
    done, last = 0.0, None
    for unit in units:
        # A unit goes to the task its middle falls into: the groups' weights differ from the share
        # by at most half a unit. A share is a task of its own.
        middle = done + unit.weight / 2
        place = min(tasks - 1, int(middle / share))
        if not groups or unit.is_share or groups[-1][-1].is_share or place != last:
            groups.append([])
        groups[-1].append(unit)
        done += unit.weight
        last = place
    return groups
