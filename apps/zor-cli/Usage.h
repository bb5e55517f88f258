/*
 * Holds zor-cli's whole help text as one constant, which zor-cli's main prints unchanged for the
 * help command. The commands, options, JSON fields and exit statuses it describes are carried out
 * by other code. A change in that behaviour needs the matching change in this text.
 */
#pragma once
// zor-cli --help, which the manual page is made from.

namespace zor::cli {

// A raw string literal: everything between R"( and )" is taken verbatim, so the backslash in the
// Windows path and the quotation marks need no escaping. The text starts at "Usage:" and ends with
// the newline before the closing delimiter. The exit statuses listed must agree with what the
// program returns: main returns kUsage for a UsageError, documented here as 2, and kDone for help
// and version, documented as 0. The scan estimate follows from 247 addresses at 1100 ms each,
// about 272 s, the "about 4.5 minutes" stated.
constexpr const char* kHelp = R"(Usage: zor-cli COMMAND [OPTION]...
Works with ZOR-10..ZOR-13 gas detectors on an RS-485 bus (Modbus RTU) from a
terminal or a script, with the service tool's own logic: the same ports,
line settings, frames and timings, and the same service journal. Needs no
display.

Commands:
  ports           the serial ports, with their descriptions and stable names
  scan            searches the bus as "Найти" does: addresses 1 to 247,
                  1100 ms each (about 4.5 minutes), unless told otherwise;
                  one line per detector found (address, model, serial, gas,
                  unit, line settings); progress on standard error
  read -a ADDR    the detector's values with their units and its state, once,
                  or every reading cycle with --watch
  backup -a ADDR FILE
                  saves the detector's configuration to FILE (the window's
                  configuration file) and lists its settings
  compare -a ADDR FILE
                  lists the settings in which the detector and FILE differ;
                  the address and line settings are named apart (a clone
                  keeps its own)
  restore -a ADDR FILE --yes
                  writes FILE's settings to the detector as "Восстановить..."
                  does (not its address and line settings), recorded in the
                  journal
  journal         the records of the service journal, oldest first
  company init    creates or upgrades the company's journal on its
                  PostgreSQL server (run by the company's administrator role;
                  creates the group role zor_technician)
  company status  the server, the role, the schema's version, and how many
                  records wait to be sent, were changed here after they were
                  sent, or were refused by the server's rules (set aside)
  company sync    sends what waits and takes the company's records back

Port and line (default: what the window remembers, else 19200 8-Even-1):
  -p, --port NAME
                  a serial port (/dev/ttyUSB0, /dev/serial/by-id/...; COM3
                  on Windows), a Modbus TCP gateway (tcp://HOST:PORT) or a
                  serial device server carrying RTU frames
                  (rtu-tcp://HOST:PORT)
  --baud N        line rate in bit/s
  --data-bits N   5 to 8
  --parity P      none, odd, even, mark or space
  --stop-bits S   1, 1.5 or 2
  --rs485         RS-485 direction switching by the port's driver
  --echo E        the adapter returns what is sent: auto (found out), on, off
  --log           the exchange log on standard error

scan:
  --fast [MS]     MS milliseconds per address (default: as the window offers
                  for the adapter, 50 ms at 19200 baud), never below what the
                  line needs
  --from N, --to N
                  the address range (1..247)
  --sweep         tries every rate with no and even parity and one stop bit
                  in turn; each detector is listed with the settings it
                  answered at (gas and unit are then not read)

read:
  -a, --address N
                  the detector's bus address
  --watch SECONDS
                  reads it every cycle of the window's automatic reading for
                  SECONDS (Ctrl+C ends it sooner), a record each cycle

restore (and every command that writes):
  -y, --yes       writes; without it nothing is written and a question of
                  the window is answered "Нет"
  --technician NAME
                  the name recorded in the journal (default: the window's)

journal:
  --serial N      the records of one serial number
  --since DAY     the records from DAY on (YYYY-MM-DD or DD.MM.YYYY)
  --site TEXT     the records whose site holds TEXT, in any case (as the
                  window's filter "Объект" finds them)
  --technician TEXT
                  the records whose technician's name holds TEXT, in any
                  case; with --company also those sent by a role whose name
                  holds it (as the window's filter "Техник")
  --journal FILE  another journal than the window's
                  (~/.local/share/zor-tool/journal.sqlite; on Windows
                  %LOCALAPPDATA%\zor-tool\journal.sqlite)
  --company       the company's records from its server, whose each is (sender)

company (and journal --company):
  --server CONNINFO
                  the server as libpq takes it ("host=... dbname=... user=...
                  sslmode=verify-full", "service=NAME", a postgresql:// URI);
                  default: the one set in the window, else libpq's
                  environment (PGHOST, PGDATABASE, PGUSER, PGSERVICE...).
                  The password comes from ~/.pgpass or is asked on the
                  terminal, and is never kept

Output:
  (default)       aligned text for a person
  --json          one JSON object per line
  --csv           CSV: fields apart by ";", a header line first; the journal
                  as the window exports it (UTF-8 with BOM, CR LF)
  -h, --help      prints this text and exits
  -v, --version   prints the version and exits

JSON fields:
  scan            address (number), model, serial (as the window writes
                  it, "06000101"), gas (formula), unit, line ("19200 /
                  8-Even-1"); gas and unit null when not read
  read            time (local, with its UTC offset), address, model, serial,
                  gas, unit, concentration (in unit; null when the detector
                  gives none), range (in unit), temperature_c (degrees
                  Celsius), current_ma (loop current, mA), threshold1,
                  threshold2 (in unit), state (register 1, a number),
                  state_text (the window's words for it)
  journal         id, time, unix_time (seconds since 1970, UTC), technician,
                  site, model, serial, address, operation, outcome, result,
                  firmware, gas, unit, range, kind, stopped_at, confirmed,
                  details [label, text], values [name, found, target, left,
                  changed]
  ports           port, stable_name, description, manufacturer
  backup          name, value (a setting as the window shows it)
  compare         name, detector, file (a setting that differs)

Exit status:
  0  done
  1  another failure (a file that cannot be read or written, no journal)
  2  the command line is wrong, or a write lacks --yes
  3  no answer from the detector (scan: from any address)
  4  refused by the detector (its exception answer)
  5  port error: it does not open (the reason as the window gives it:
     permission and the group to join, the program holding it, a missing
     device) or was lost
  6  compare found differences (the address and line settings alone are
     none)
  7  restore refused the file: it is read, but for another model, gas or
     unit, or a value in it lies beyond the detector's bounds (1: the file
     cannot be read at all)
  8  two detectors or more answer at one address (their answers garbled
     on the line; scan: the others found are still listed)
  9  the company's server could not be reached or refused (the reason on
     standard error)
)";

} // namespace zor::cli
