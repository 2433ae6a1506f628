"""What the generator scripts share: files made again from their sources,
written into the tree or, with --check, compared with what it holds."""

import os


def write_or_check(files, check, top):
    """files maps paths to bytes. Writes them, or with check lists each
    that differs from the tree's; answers the exit status, 1 for any stale."""
    stale = []
    for path, data in files.items():
        if check:
            try:
                with open(path, "rb") as f:
                    same = f.read() == data
            except OSError:
                same = False
            if not same:
                stale.append(path)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    for path in stale:
        print("out of date: %s" % os.path.relpath(path, top))
    return 1 if stale else 0
