#!/usr/bin/env python3
"""Writes the sample _dir.lst and INDEX in this directory (CR LF line ends),
and _dir.lst.gz, a gzip copy of the listing."""
import gzip
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
rng = random.Random(1994)

MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()


def date():
    if rng.random() < 0.3:
        return "%s %2d %02d:%02d" % (rng.choice(MONTHS), rng.randint(1, 28),
                                     rng.randint(0, 23), rng.randint(0, 59))
    return "%s %2d  %d" % (rng.choice(MONTHS), rng.randint(1, 28), rng.randint(1991, 2025))


def entry(name, size=None, directory=False, top=False, when=None):
    perms = "drwxr-xr-x" if directory else "-rw-r--r--"
    links = 2 if directory else 1
    if size is None:
        size = 512 if directory else rng.randint(800, 2_400_000)
    when = when or date()
    head = "%-10s %3d %-8s " % (perms, links, "orvel")
    line = head + "%7d " % size + when
    assert len(head) == 24 and len(line) == 44, line
    return line + ("   " if top else " ") + name


# (directory, [(file name, description)])
TREE = [
    ("archivers", [
        ("arj241a.exe", "ARJ-style archiver, self-extracting distribution"),
        ("lha213.exe", "LHA archiver for DOS, version 2.13"),
        ("pkz204g.exe", "Classic ZIP archiver, version 2.04g"),
        ("unzip512.exe", "Free UnZip 5.12, extracts pkz204g.exe archives too"),
        ("zoo210.exe", "ZOO archiver, version 2.10"),
    ]),
    ("business", [
        ("invoice3.zip", "Small-business invoice printer"),
        ("ledger41.zip", "Double-entry ledger with reports"),
        ("taxcalc26.zip", "Income tax calculator for 2026"),
    ]),
    ("database", [
        ("cardfile.zip", "Index-card database, edits with cardedit.zip"),
        ("cardedit.zip", "Editor for cardfile.zip card stacks"),
        ("dbview22.zip", "Viewer for dBASE-style files"),
    ]),
    ("editors", [
        ("README.TXT", "Which editor to choose: start with qedit21.zip"),
    ]),
    ("editors/dos", [
        ("blackbeard.zip", "Programmer's editor with macros"),
        ("edlin_clone.zip", "Line editor in the old style"),
        ("qedit21.zip", "Quick full-screen text editor, version 2.1"),
        ("qedit20.zip", "Quick full-screen text editor, version 2.0"),
        ("ted_tiny_editor.zip", "A 3 KB text editor"),
        ("vi_for_dos_1_3.zip", "Modal editor for DOS"),
    ]),
    ("editors/win", [
        ("notedit3.zip", "Notepad replacement with tabs"),
        ("pfe101.zip", "Programmer's file editor"),
        ("Zevo_Edit_Pro.zip", "Zevo editor, professional edition"),
    ]),
    ("education", [
        ("mathtutor.zip", "Arithmetic drills for children"),
        ("typingtutor12.zip", "Touch typing lessons"),
        ("worldmap.zip", "Capitals and flags quiz"),
    ]),
    ("fonts", [
        ("courier_new_bitmap.zip", "Bitmap Courier for dot-matrix printers"),
        ("vgafonts.zip", "Replacement VGA screen fonts"),
    ]),
    ("games", [
        ("README.TXT", "Games are sorted into arcade and board"),
    ]),
    ("games/arcade", [
        ("asteroids.zip", "Rocks in space"),
        ("digger.zip", "Tunnel digging classic"),
        ("pacman_deluxe.zip", "Maze chase with ghosts"),
        ("zevoblast.zip", "Shoot-em-up from the Zevo team"),
    ]),
    ("games/board", [
        ("chess40.zip", "Chess with a 40-level engine"),
        ("gnugo.zip", "The game of Go"),
        ("reversi.zip", "Reversi against the computer"),
    ]),
    ("graphics", [
        ("bmpedit.zip", "Paint program that edits BMP files"),
        ("gifview.zip", "GIF viewer for VGA"),
        ("pcxtools.zip", "Convert PCX to and from GIF; needs gifview.zip"),
    ]),
    ("hamradio", [
        ("logbook.zip", "Contact logbook for radio amateurs"),
        ("morse_trainer.zip", "Learn Morse code"),
    ]),
    ("lang", [
        ("README.TXT", "Compilers and interpreters"),
    ]),
    ("lang/basic", [
        ("qbasic_samples.zip", "Example programs for QBasic"),
        ("ubasic86.zip", "BASIC for number theory"),
    ]),
    ("lang/c", [
        ("djgpp_readme.txt", "How to install the 32-bit C compiler"),
        ("lcc_win32.zip", "Small retargetable C compiler"),
        ("micro_c.zip", "Tiny C compiler for DOS"),
    ]),
    ("lang/pascal", [
        ("fpc_dos.zip", "Free Pascal for DOS"),
        ("tp_units.zip", "Units for the classic Pascal compiler"),
    ]),
    ("math", [
        ("calc32.zip", "Scientific calculator"),
        ("graphfun.zip", "Plots functions of one variable"),
        ("matrix.zip", "Matrix algebra toolkit"),
    ]),
    ("music", [
        ("midiplay.zip", "MIDI file player for sound cards"),
        ("modedit.zip", "Tracker module editor"),
        ("tabs_guitar.zip", "Guitar tablature collection"),
    ]),
    ("network", [
        ("ftpclient.zip", "FTP client for packet drivers"),
        ("ncsa_telnet.zip", "Telnet for DOS"),
        ("pktdrv11.zip", "Packet drivers collection"),
    ]),
    ("printing", [
        ("banner.zip", "Prints banners on fanfold paper"),
        ("lpt_spool.zip", "Print spooler TSR"),
    ]),
    ("science", [
        ("periodic.zip", "Periodic table of the elements"),
        ("starchart.zip", "Star charts for any date"),
    ]),
    ("sound", [
        ("sbdrivers.zip", "Sound card drivers"),
        ("wavedit12.zip", "WAV file editor, version 1.2"),
    ]),
    ("utils", [
        ("README.TXT", "Utilities: see disk and file"),
    ]),
    ("utils/disk", [
        ("defrag.zip", "Disk defragmenter"),
        ("diskedit.zip", "Sector editor for floppies and hard disks"),
        ("format_helper.zip", "Safer FORMAT front end"),
        ("undelete.zip", "Recovers deleted files"),
    ]),
    ("utils/file", [
        ("4dos_tools.zip", "Helpers for the 4DOS shell"),
        ("attrib2.zip", "Shows and sets file attributes"),
        ("cmpfiles.zip", "Compares two files byte by byte"),
        ("crc32.zip", "CRC-32 checksums of files"),
        ("dirsize.zip", "Sizes of directory trees"),
        ("dupfind.zip", "Finds duplicate files"),
        ("fileinfo.zip", "Everything about one file"),
        ("filesplit.zip", "Splits large files for floppies; joins with filejoin.zip"),
        ("filejoin.zip", "Joins parts made by filesplit.zip"),
        ("findfile.zip", "Finds files by name"),
        ("grepdos.zip", "Searches text in files"),
        ("hexedit.zip", "Hex editor for files"),
        ("hexdump.zip", "Dumps a file in hex"),
        ("list95.zip", "File lister with search"),
        ("lowercase.zip", "Renames files to lower case"),
        ("md5sum.zip", "MD5 checksums of files"),
        ("movefile.zip", "Moves files between drives"),
        ("newer.zip", "Copies files that are newer"),
        ("renamer.zip", "Renames files by pattern"),
        ("sortlines.zip", "Sorts the lines of a text file"),
        ("splitter.zip", "Another file splitter"),
        ("tee.zip", "Copies input to a file and to the screen"),
        ("touch.zip", "Sets file dates"),
        ("tree_view.zip", "Shows the directory tree"),
        ("unix2dos.zip", "Converts line ends"),
        ("uudecode.zip", "Decodes uuencoded files"),
        ("wipefile.zip", "Erases files beyond recovery"),
        ("xcopy_plus.zip", "Copies directory trees"),
        ("zevo_filemanager.zip", "File manager from the Zevo team"),
    ]),
    ("virus", [
        ("scan_1994.zip", "Virus scanner, 1994 signatures"),
        ("vcheck.zip", "Checks files against known checksums"),
    ]),
    ("windows", [
        ("README.TXT", "Programs for Windows 3.x"),
    ]),
    ("windows/fonts", [
        ("ttfonts1.zip", "TrueType fonts, collection one"),
    ]),
    ("zevo", [
        ("zevo110.zip", "Zevo, the text-mode desktop, version 1.10"),
        ("zevo111.zip", "Zevo 1.11, fixes the printer bug of zevo110.zip"),
        ("zvpatch.zip", "Patch that updates zevo110.zip to zevo111.zip"),
        ("ZEVO_FAQ.TXT", "Questions and answers about Zevo"),
    ]),
]


def main():
    lst, idx = [], []
    top = sorted({d.split("/")[0] for d, _ in TREE})
    idx.append("INDEX of the /pc/ tree of archive.example.org")
    idx.append("Generated:      Mon Dec 21 04:00:02 UTC 2026")
    idx.append("Each line: the file name, then its description from column 16.")
    lst.append("total %d" % (len(top) + 2))
    top_entries = [("INDEX", entry("INDEX", 14_220, top=True, when="Dec 21 04:00")),
                   ("_dir.lst", entry("_dir.lst", 22_931, top=True, when="Dec 21 04:01"))]
    top_entries += [(d, entry(d, directory=True, top=True)) for d in top]
    for name, line in top_entries:
        lst.append(line)
        idx.append("%-15s %s" % (name, {"INDEX": "Descriptions of every file on /pc/",
                                        "_dir.lst": "Recursive listing of /pc/"}.get(
                                            name, "Directory of " + name)))
    for d, files in TREE:
        subdirs = sorted(s.split("/")[-1] for s, _ in TREE if s.startswith(d + "/")
                         and s.count("/") == d.count("/") + 1)
        lst.append("")
        lst.append("./%s:" % d)
        lst.append("total %d" % (len(files) + len(subdirs)))
        rows = [(n, entry(n), desc) for n, desc in files]
        rows += [(s, entry(s, directory=True), "Directory of %s/%s" % (d, s)) for s in subdirs]
        for name, line, desc in rows:
            lst.append(line)
            idx.append("%-15s %s" % (name, desc))
    for path, lines in (("_dir.lst", lst), ("INDEX", idx)):
        text = ("\r\n".join(lines) + "\r\n").encode("ascii")
        with open(os.path.join(HERE, path), "wb") as f:
            f.write(text)
        if path == "_dir.lst":
            with open(os.path.join(HERE, path + ".gz"), "wb") as f:
                f.write(gzip.compress(text, 9, mtime=0))


if __name__ == "__main__":
    main()
