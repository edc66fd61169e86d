"""Long calls of the library that call back into Python (extracting,
testing, packing, a caller's file object) and stop when Python must.

An exception cannot cross a ctypes callback: one that escapes is printed
and lost, and the library goes on. So a callback catches everything, keeps
it here and asks the library to stop; the caller raises it once the call
has returned. Ctrl-C is Python's SIGINT handler raising KeyboardInterrupt
in whatever Python code runs next, which during such a call is a callback:
for the length of the call the handler is wrapped so that what it raises is
kept here too (and the run stops after the entry being done) instead of
escaping a callback where it would be lost.
"""

from __future__ import annotations

import signal
import threading
from types import FrameType, TracebackType
from typing import Any, Callable, Optional, Type


class CallGuard:
    """Keeps the first exception a callback or the SIGINT handler raised."""

    def __init__(self) -> None:
        self.raised: Optional[BaseException] = None
        self._previous: Any = None

    def keep(self, error: BaseException) -> None:
        if self.raised is None:
            self.raised = error

    def __enter__(self) -> "CallGuard":
        if threading.current_thread() is not threading.main_thread():
            return self  # signal handlers run on the main thread only
        previous = signal.getsignal(signal.SIGINT)
        if callable(previous):
            handler: Callable[[int, Optional[FrameType]], Any] = previous

            def on_interrupt(number: int, frame: Optional[FrameType]) -> None:
                try:
                    handler(number, frame)
                except BaseException as error:  # noqa: B036 (kept, raised after the call)
                    self.keep(error)

            signal.signal(signal.SIGINT, on_interrupt)
            self._previous = previous
        return self

    def __exit__(self, kind: Optional[Type[BaseException]], value: Optional[BaseException],
                 traceback: Optional[TracebackType]) -> None:
        if self._previous is not None:
            signal.signal(signal.SIGINT, self._previous)
            self._previous = None

    def raise_kept(self) -> None:
        """Raises what was kept, if anything."""
        raised, self.raised = self.raised, None
        if raised is not None:
            raise raised
