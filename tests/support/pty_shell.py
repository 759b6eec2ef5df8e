#!/usr/bin/env python3
"""Drives an interactive shell through a pseudo-terminal, as a person at a
terminal would: each line of the cases is typed, completed with Tab by the
shell's own line editor, and run with Enter; what the terminal then shows is
written out, case by case, between markers.

    pty_shell.py SHELL COMPLETION_FILE < CASES

SHELL is bash, zsh or fish, started with no start-up files of its own and the
completion file loaded; each case is one line, the text to type before the
Tab, and after a tab character what to type after it. Written on standard
output, for each case: the terminal's text after
Enter up to the end of the command it ran, then a line "@@".
"""
import os
import pty
import select
import sys
import time

DONE = "@@DONE@@"


def start(shell, completion):
    argv = {
        "bash": ["bash", "--norc", "--noprofile", "-i"],
        "zsh": ["zsh", "-f", "-i"],
        "fish": ["fish", "--no-config", "-i"],
    }[shell]
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp(argv[0], argv)
    # After each command the shell writes the marker, made of two pieces so
    # that its text never shows in the echo of what is typed.
    half = len(DONE) // 2
    done = f"printf '%s%s\\n' '{DONE[:half]}' '{DONE[half:]}'"
    if shell == "bash":
        setup = ["PS1='$ '", f"source '{completion}'", f'PROMPT_COMMAND="{done}"']
    elif shell == "zsh":
        directory = os.path.dirname(completion)
        setup = [
            "PS1='$ '; RPROMPT=",
            'bindkey "^I" complete-word',
            f"fpath=('{directory}' $fpath); autoload -U compinit; compinit -u -D",
            f"precmd() {{ {done}; }}",
        ]
    else:
        setup = [
            "function fish_prompt; printf '$ '; end",
            "function fish_right_prompt; end",
            "set -g fish_greeting",
            f"source '{completion}'",
            f"function __done --on-event fish_postexec; {done}; end",
        ]
    return pid, fd, setup


def read_until(fd, marker, timeout):
    """The terminal's output up to and with `marker`, or all of it at the timeout."""
    got = b""
    end = time.time() + timeout
    while marker.encode() not in got and time.time() < end:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if not ready:
            continue
        try:
            data = os.read(fd, 65536)
        except OSError:
            break
        if not data:
            break
        got += data
    return got.decode("utf-8", errors="replace")


def main():
    shell, completion = sys.argv[1], sys.argv[2]
    cases = sys.stdin.read().splitlines()
    pid, fd, setup = start(shell, completion)
    for line in setup:
        os.write(fd, (line + "\r").encode())
        time.sleep(0.2)
    # Every command so far done: one more, and its marker.
    os.write(fd, b"true\r")
    read_until(fd, DONE, 10)
    read_until(fd, DONE, 0.5)
    for case in cases:
        typed, _, after = case.partition("\t")
        os.write(fd, (typed + "\t").encode())
        time.sleep(0.3)
        if after:
            os.write(fd, after.encode())
            time.sleep(0.1)
        os.write(fd, b"\r")
        shown = read_until(fd, DONE, 3)
        if DONE not in shown:
            # A quote left open waits for more: Ctrl-C drops the line.
            os.write(fd, b"\x03")
            time.sleep(0.2)
            os.write(fd, b"true\r")
            shown += read_until(fd, DONE, 10)
        sys.stdout.write(shown.replace("\r", "") + "\n@@\n")
        sys.stdout.flush()
    os.kill(pid, 9)
    os.waitpid(pid, 0)


main()
