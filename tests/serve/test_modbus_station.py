"""The Modbus TCP handshake of vxmark serve, driven by an independent client
(pymodbus): register map, job select, text and start with acknowledge, a
start while busy refused with the error bit and code, trigger and stop
requests, and a job number that does not exist.

Run by CTest: VXMARK names the program, VX_SOURCE_DIR the repository.
"""
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import types

import pytest

# The client needs no serial port; pymodbus's package imports its serial
# helpers all the same, which Debian only recommends.
for _name in ("serial", "serial_asyncio"):
    try:
        __import__(_name)
    except ImportError:
        _stub = types.ModuleType(_name)
        _stub.create_serial_connection = None
        sys.modules[_name] = _stub
from pymodbus.client.tcp import ModbusTcpClient  # noqa: E402

WAIT_S = 20.0

# Input registers
IN_STATUS, IN_DONE_HI, IN_DONE_LO, IN_TOTAL_HI, IN_TOTAL_LO, IN_ERROR, IN_JOB, IN_MAP = range(8)
READY, BUSY, DONE, ERROR, LASER_READY, START_ACK, WAITING = 1, 2, 4, 8, 16, 32, 64
# Holding registers
H_CONTROL, H_JOB, H_COUNT, H_X, H_Y, H_ANGLE, H_ENTITY, H_TEXT = 0, 1, 2, 3, 5, 7, 10, 30
START, STOP, TRIGGER, RESET = 1, 2, 4, 8


def plate(path, start_mode=None):
    with open(os.path.join(os.environ["VX_SOURCE_DIR"], "examples", "plate.vxdoc")) as f:
        doc = json.load(f)
    if start_mode is not None:
        doc["document"]["printMode"]["staticParams"]["mode"] = start_mode
    # A history file per job: the jobs count their serials each from 1.
    for entity in doc["entities"]:
        if "history" in entity:
            entity["history"]["outputPath"] = os.path.basename(path).replace(".vxdoc", ".db3")
    with open(path, "w") as f:
        json.dump(doc, f)


def text_registers(text, count):
    data = text.encode("ascii").ljust(count * 2, b"\0")
    return [(data[2 * i] << 8) | data[2 * i + 1] for i in range(count)]


def int32(value):
    value &= 0xFFFFFFFF
    return [value >> 16, value & 0xFFFF]


@pytest.fixture(scope="module")
def station():
    home = tempfile.mkdtemp(prefix="vxmark-modbus-")
    jobs = os.path.join(home, "jobs")
    os.makedirs(jobs)
    plate(os.path.join(jobs, "5-plate.vxdoc"))
    plate(os.path.join(jobs, "003-trigger.vxdoc"), start_mode=1)
    env = dict(os.environ)
    env.pop("VX_HOME", None)
    if env.get("VX_PRELOAD"):
        env["LD_PRELOAD"] = env["VX_PRELOAD"]
    out_path = os.path.join(home, "serve.out")
    with open(out_path, "w") as out, open(os.path.join(home, "serve.err"), "w") as err:
        process = subprocess.Popen([os.environ["VXMARK"], "--home", home, "--time-factor", "0", "serve",
                                    "--listen", "127.0.0.1:0", "--modbus", "127.0.0.1:0"],
                                   stdout=out, stderr=err, env=env)
    port = None
    deadline = time.monotonic() + WAIT_S
    while port is None and time.monotonic() < deadline and process.poll() is None:
        with open(out_path) as f:
            found = re.search(r"modbus on 127\.0\.0\.1:(\d+)", f.read())
        port = int(found.group(1)) if found else None
        time.sleep(0.02)
    assert port, open(os.path.join(home, "serve.err")).read()
    client = ModbusTcpClient("127.0.0.1", port=port)
    assert client.connect()
    yield types.SimpleNamespace(client=client, port=port, home=home, jobs=jobs, process=process)
    client.close()
    process.terminate()
    code = process.wait(WAIT_S)
    assert code == 0, open(os.path.join(home, "serve.err")).read()[-20000:]
    shutil.rmtree(home, ignore_errors=True)


def inputs(client):
    reply = client.read_input_registers(0, 8, slave=1)
    assert not reply.isError(), reply
    return reply.registers


def wait_for(client, condition, what):
    deadline = time.monotonic() + WAIT_S
    while time.monotonic() < deadline:
        regs = inputs(client)
        if condition(regs):
            return regs
        time.sleep(0.005)
    pytest.fail("timed out waiting for %s; inputs %s" % (what, inputs(client)))


def write(client, address, values):
    reply = client.write_registers(address, values, slave=1)
    assert not reply.isError(), reply


def request(client, bits, **registers):
    """Sets the registers, raises the control bits, waits for the
    acknowledge of a start, and lowers the bits again."""
    for address, values in registers.values():
        write(client, address, values)
    write(client, H_CONTROL, [bits])
    if bits & START:
        wait_for(client, lambda r: r[IN_STATUS] & START_ACK, "the start acknowledge")
    write(client, H_CONTROL, [0])
    if bits & START:
        wait_for(client, lambda r: not r[IN_STATUS] & START_ACK, "the acknowledge to fall")


def test_map_version_and_an_empty_station(station):
    regs = inputs(station.client)
    assert regs[IN_MAP] == 1
    assert not regs[IN_STATUS] & (READY | BUSY | DONE | ERROR)


def test_job_text_and_start_mark_the_part(station):
    client = station.client
    request(client, START, job=(H_JOB, [5]), count=(H_COUNT, [1]), entity=(H_ENTITY, text_registers("serial", 16)),
            text=(H_TEXT, text_registers("MB 1", 64)), offset=(H_X, int32(2000) + int32(-1500) + int32(90000)))
    regs = wait_for(client, lambda r: r[IN_STATUS] & DONE and not r[IN_STATUS] & BUSY, "the run to be done")
    assert regs[IN_ERROR] == 0
    assert regs[IN_JOB] == 5
    assert (regs[IN_DONE_HI] << 16 | regs[IN_DONE_LO]) == 1
    assert (regs[IN_TOTAL_HI] << 16 | regs[IN_TOTAL_LO]) == 1
    assert regs[IN_STATUS] & READY
    found = subprocess.run([os.environ["VXMARK"], "--home", station.home, "history", "find", "--doc",
                            os.path.join(station.jobs, "5-plate.vxdoc"), "MB 1"], capture_output=True, text=True)
    assert found.returncode == 0, found.stderr


def test_start_while_busy_is_refused_and_triggers_mark(station):
    client = station.client
    # Job 3 waits for a trigger before each part: it stays busy.
    write(client, H_ENTITY, [0] * 16)
    write(client, H_X, [0] * 6)
    request(client, START, job=(H_JOB, [3]), count=(H_COUNT, [2]))
    wait_for(client, lambda r: r[IN_STATUS] & BUSY, "busy")
    request(client, START)
    regs = wait_for(client, lambda r: r[IN_STATUS] & ERROR, "the error bit")
    assert regs[IN_ERROR] == 409
    assert regs[IN_STATUS] & BUSY, "the refused start leaves the run going"
    request(client, RESET)
    wait_for(client, lambda r: not r[IN_STATUS] & ERROR, "the error reset")
    for part in (1, 2):
        request(client, TRIGGER)
        wait_for(client, lambda r: (r[IN_DONE_HI] << 16 | r[IN_DONE_LO]) == part, "part %d" % part)
    regs = wait_for(client, lambda r: not r[IN_STATUS] & BUSY, "the run's end")
    assert regs[IN_STATUS] & DONE
    assert regs[IN_ERROR] == 0


def test_stop_request_ends_a_run_before_its_count(station):
    client = station.client
    request(client, START, job=(H_JOB, [3]), count=(H_COUNT, [5]))
    wait_for(client, lambda r: r[IN_STATUS] & BUSY, "busy")
    request(client, STOP)
    regs = wait_for(client, lambda r: not r[IN_STATUS] & BUSY, "the stop")
    assert not regs[IN_STATUS] & DONE, "a stopped run is not done"
    assert regs[IN_ERROR] == 0


def test_a_triggered_run_shows_when_it_waits_for_a_part(station):
    client = station.client
    write(client, H_ENTITY, [0] * 16)
    write(client, H_X, [0] * 6)
    request(client, START, job=(H_JOB, [3]), count=(H_COUNT, [2]))
    wait_for(client, lambda r: r[IN_STATUS] & BUSY and r[IN_STATUS] & WAITING, "waiting for the first part")
    request(client, TRIGGER)
    wait_for(client, lambda r: (r[IN_DONE_HI] << 16 | r[IN_DONE_LO]) == 1 and r[IN_STATUS] & WAITING,
             "waiting for the second part")
    request(client, TRIGGER)
    regs = wait_for(client, lambda r: not r[IN_STATUS] & BUSY, "the run's end")
    assert not regs[IN_STATUS] & WAITING, "a station without a run waits for no part"


@pytest.mark.parametrize("case,registers,code", [
    ("job_that_does_not_exist", {"job": (H_JOB, [99])}, 404),
    ("entity_that_does_not_exist", {"job": (H_JOB, [5]), "entity": (H_ENTITY, text_registers("nosuch", 16))}, 404),
    ("offset_outside_the_field", {"job": (H_JOB, [5]), "entity": (H_ENTITY, [0] * 16),
                                  "offset": (H_X, int32(400000) + int32(0) + int32(0))}, 422),
], ids=lambda v: v if isinstance(v, str) else "")
def test_a_refused_start_sets_the_error_bit_and_code(station, case, registers, code):
    client = station.client
    request(client, START, **registers)
    regs = wait_for(client, lambda r: r[IN_STATUS] & ERROR, "the error bit")
    assert regs[IN_ERROR] == code, case
    assert not regs[IN_STATUS] & BUSY
    request(client, RESET, offset=(H_X, [0] * 6))
    wait_for(client, lambda r: not r[IN_STATUS] & ERROR and r[IN_ERROR] == 0, "the error reset")


def test_a_stalled_half_frame_does_not_stop_the_others(station):
    """A client that sends half a request and stalls, and one that sends
    garbage, are dropped; the PLC's client goes on reading."""
    stalled = socket.create_connection(("127.0.0.1", station.port))
    stalled.sendall(b"\x00\x01\x00\x00\x00\x06")  # an MBAP header, no PDU
    garbage = socket.create_connection(("127.0.0.1", station.port))
    garbage.sendall(b"\xff" * 300)
    try:
        for _ in range(3):
            regs = inputs(station.client)
            assert regs[IN_MAP] == 1
    finally:
        stalled.close()
        garbage.close()
