"""camera-check on cameras in good health, with one thing wrong, behind a web server; what it explains and records."""
import contextlib
import ctypes
import fcntl
import os
import pathlib
import re
import shutil
import string
import sys
import urllib.request

import pytest

from camera import CAMERA_WELL, PROGRAM, Camera, Program, start_request, start_server

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "catalogue"))
import catalogue as book  # noqa: E402

MODELS = ("dome", "ptz", "encoder")
SIDE = pathlib.Path("/etc/conf.d")
VIDEO, MOTION, SYSTEM = (f"{SIDE}/config_quorvex{name}.xml" for name in ("Video", "Motion", "System"))
HUNDRED = ",".join(map(str, range(100)))
CONFIGER, PID, CDF = "/usr/sbin/configer", "/var/run/ptzcgid.pid", "/etc/CDF.xml"


@pytest.fixture
def start(pytestconfig):
    @contextlib.contextmanager
    def run(model, *changes):
        path = model if "/" in model else f"{pytestconfig.option.models}/{model}.model"
        camera = Camera(pytestconfig.option.simcam, path, changes)
        assert camera.is_ready()
        files = [file.read_bytes() for file in sorted(SIDE.iterdir())]
        try:
            yield camera
        finally:
            ended = camera.stop()
        assert ended[1:] == CAMERA_WELL[1:] and [file.read_bytes() for file in sorted(SIDE.iterdir())] == files
    return run


@pytest.fixture
def check(pytestconfig):
    def run(*arguments, env=None, aside=""):
        option = pytestconfig.option
        words = [option.emulator] if option.emulator else []
        output, error, ending = Program([*words, option.tool, *arguments], env=env or {}).wait()
        assert error == aside and re.fullmatch(r"(Content-type: text/plain\r\n\r\n)?[\n -~]*", output), (error, output)
        return output.rpartition("\r\n\r\n")[2], ending
    return run


def bad_lines(answer):
    lines = answer[0].splitlines()
    assert {line[:6] for line in lines} <= {"good  ", "bad   "}
    bad = [line[6:] for line in lines if line.startswith("bad")]
    assert answer[1] == ("exit 1" if bad else "exit 0")
    return [line for line in bad if not line.startswith("keys: not looked at")]


# What is done to a camera, or to the check: model lines, "|" between; last, as a word in front tells, a variable of
# a web server (-NAME: without it), a file's mode, what stands in a file's place (INSTEAD), the semaphore's value.
# Behind "=>" the bad line, as a regular expression that it begins with; of more than one the last.
# "seed" is said where it stands here, and nowhere else.
WRONG = dict(row.split(" => ") for row in string.Template(r"""
fault configer close => daemon: an empty answer .*capability_nvideoin, so a write may be .* without being so, and a read
fault configer bytes:5 => daemon: answers "xxxxx" .* which is "1" in its snapshot, so a write may be answered as done
fault configer garbage => daemon: answers "\\x80" .*, so writes fail, and a read
fault configer refuse => daemon: no answer .*\(Connection refused\), so writes fail.* start configer
fault configer denied => daemon: no answer .* let this user
fault semaphore absent => semaphore: there is none .* restart
fault semaphore denied => semaphore: id .* let configer
fault semaphore taken => semaphore: id .*\(simcam\)
semaphore 2 => semaphore: id .* lets 2 in at a time
fault snapshot absent => segment: there is none .* restart
fault snapshot absent|fault configer refuse => segment: there is none .* start configer\ndaemon: no
fault snapshot denied => segment: id .* this user
fault snapshot small => segment: id .* 4 bytes
fault snapshot loop => tree: 1 damaged .* back into the tree
fault snapshot wild-texts => tree: .* a text
fault snapshot wild-next => tree: .*"system_hostname": a link leads out
fault snapshot alias-loop => system_hostname: cannot .*alias.*\nsystem_ntp: cannot
gone $CONFIGER => ftok file: $CONFIGER: No such file .* start configer again
new $CONFIGER => ftok file: $CONFIGER was replaced .* 0x63.* 0x63.*restart configer
fault syslog absent => system log: /dev/log takes no lines .* start
fault syslog denied => system log: .* let the
fault analytics close => analytics: no answer .* false
fault analytics reset => analytics: no answer .* false
fault analytics hang => analytics: no answer .*\(it is silent\).* false
fault analytics refuse => analytics: no answer .* internal error
fault analytics bytes:5 => analytics: .*"xxxxx", which does not begin as HTTP
fault ptz refuse => PTZ daemon: no version .*\(Connection refused\).* 45 seconds
fault ptz denied => PTZ daemon: no version .* 45 seconds .* let the web server's user write
fault ptz reset => PTZ daemon: no version .*\(it closes the connection\), so .* no patterns
fault ptz close => PTZ daemon: no version .*\(it closes the connection\), so .* no patterns
fault ptz garbage => PTZ daemon: no version .*\(the answer has none\), so .* no patterns
ptz pidfile=no => PTZ pid file: .* is not there .* answers 0
file $PID=99999 => PTZ pid file: .* left over
key capability_ptzenabled=0|mode 0 $PID => PTZ pid file: .* cannot be read by this user .* answers 0; let
key system_hostname=a\r\nbad   x => system_hostname: holds a line end; General.UnitName answers what follows .*without
no system_hostname => system_hostname: missing; General.UnitName: internal error; give
no capability_videoin_h264_maxframerate => capability_videoin_c0_h264_.*: missing; .* or for capability_videoin_h264_max
no videoin_c0_s2_codectype => videoin_c0_s2_codectype: missing; every request: .* all behind it
no network_rtsp_s1 => network_rtsp_s1_accessname: missing; VideoInput.1.h264.1.Rtsp.* an empty text; AudioInput.1\.
no capability_videoin_c0_mode => capability_videoin_c0_mode: missing; VideoInput.1.\*.\*.Capabilities.ResolutionList
key motion_c0_win_i1_enable=10 => motion_c0_win_i1_enable: longer than 1 .*Motion.ROI.2.Enabled: internal
key system_timezoneindex= => system_timezoneindex: empty; .*nothing to go by
key capability_nvideoin=no => capability_nvideoin: "no" is no number of video inputs.*\nshape: 0 video inputs .* tell
alias capability_nvideoin=capability_nvideoin => shape: 0 video.*\ncapability_nvideoin: cannot be looked up
no capability_nvideoin => shape: 0 video.*\ncapability_nvideoin: missing
key capability_naudioin=99999 => capability_naudioin: announces 99999 audio inputs, .* behind number 1; set
key capability_nvideoin=7 => capability_nvideoin: announces 7 video inputs, .* behind number 1; set
key capability_nmediastream=9 => capability_nmediastream: announces 9 streams, .* behind number 4; set
key capability_nmotion=200|key motion_c0_win_i{$HUNDRED}_enable=1 => capability_nmotion: announces 200 .* first 100 are
key videoin_c0_s1_h264_ratecontrolmode=foo => videoin_c0_s1_h264_rate.*: "foo" is neither .*h264.1.Bitrate answers 0
key videoin_c0_s1_codectype=av1 => videoin_c0_s1_codectype: "av1" is a codec .* no name for
key system_info_serialnumber=0002D1ABCDE => system_info_serialnumber: "0002D1ABCDE" does not begin
nofile $MOTION => $MOTION: is missing .* no side file changes; seed what is missing, which keeps what is there
mode 0 $MOTION => $MOTION: is closed to this user .* let
mode 444 $VIDEO => $VIDEO: is closed to this user .* not kept; let
frozen $VIDEO => $VIDEO: its elements do not nest.*\n$VIDEO: is on a file system .* read-only .* not kept; mount
file $VIDEO=<root> => $VIDEO: its elements do not nest
file $SYSTEM=<root><quorvex><ntpinterval>1</ntpinterval></quorvex></root> => $SYSTEM: element storage.* missing.* seed
side image_c0_brightness=300 => $VIDEO: element image/c0/brightness holds 300, which is not 0 to 100
side image_c0_s1_h264_gop= => $VIDEO: element image/c0/s1/h264/gop holds "", which is no number
side motion_c0_i2_window=0,0,1 => $MOTION: element motion/c0/i2/window holds "0,0,1", which is no window
bitrate c0 h264=none => $CDF: root/videoin/c0/s0/h264/.* 4 and 8000
bitrate c0 h264=a,"9~3" => $CDF: root/videoin/c0/s0/h264/.* cannot use
nofile $CDF => $CDF: is missing
fifo $CDF => $CDF: is no file, so
folder $CDF => $CDF: is no file, so
fifo $PID => PTZ pid file: $PID is no file
fifo $VIDEO => $VIDEO: is no file.* seed
folder $MOTION => $MOTION: is no file.* seed
mode 0 $CDF => $CDF: cannot be read by this user
file $CDF=<root> => $CDF: its elements do not nest
env -SERVER_ADDR => environment: SERVER_ADDR is not set
env SERVER_ADDR= => environment: SERVER_ADDR="" is no IP address
env SERVER_ADDR=camera => environment: SERVER_ADDR="camera" is no IP address
env -REQUEST_METHOD => environment: REQUEST_METHOD is not set
env REQUEST_METHOD=PUT => environment: REQUEST_METHOD="PUT" is neither
env -CONTENT_LENGTH => environment: CONTENT_LENGTH is not set
env CONTENT_LENGTH=abc => environment: CONTENT_LENGTH="abc" is no number
env CONTENT_LENGTH=-1 => environment: CONTENT_LENGTH="-1" is not 0
env CONTENT_LENGTH=4096 => environment: CONTENT_LENGTH="4096" is not 0
""").substitute(globals()).strip().splitlines())


# What a camera may lack, as others stand in, or nobody asks; what is odd and works; values that would forge a bad line.
ALIKE = ["no image_c0_saturationpercent", "no capability_serialptz", "key capability_tamperingmode=",
         "no capability_videoin_c0_resolution", "key capability_videoin_codec=h265,h264,mpeg4,mjpeg,av1",
         "no system_info_serialnumber",
         "fault configer late:200", "side motion_c0_i0_window=.25,1e-1,  0.5,.75", "side ntpinterval= 60 ",
         "analytics functions=HTTP/1.1 404 \\x1b]0;owned", "env SERVER_ADDR=fe80::1%eth0",
         "env SERVER_ADDR=::ffff:10.0.0.1", "env CONTENT_LENGTH=4095"]


# What a word puts in the place of a file.
INSTEAD = {"gone": str, "new": lambda path: pathlib.Path(path).touch(), "fifo": os.mkfifo, "folder": os.mkdir,
           "frozen": lambda path: os.symlink(__file__, path)}


@contextlib.contextmanager
def changed(change):
    """Does to the sandbox what is no line of a model, and yields what the check is started with."""
    word, _, what = change.partition(" ")
    env = {}
    if word == "env":
        env = {"GATEWAY_INTERFACE": "CGI/1.1", "SERVER_ADDR": "::1", "REQUEST_METHOD": "POST", "CONTENT_LENGTH": "0"}
        env.update([what.split("=", 1)] if what[0] != "-" else [])
        env.pop(what[1:], None)
    if word == "semaphore":
        number = int(pathlib.Path("/proc/sysvipc/sem").read_text().splitlines()[1].split()[1])
        assert ctypes.CDLL(None).semctl(number, 0, 16, int(what)) == 0, "SETVAL"
    if word == "mode":
        os.chmod(what.split()[1], int(what.split()[0], 8))
    if word in INSTEAD:
        os.rename(what, what + ".away")
        INSTEAD[word](what)
    yield env
    if word == "mode":
        os.chmod(what.split()[1], 0o644)
    if word in INSTEAD:
        os.rmdir(what) if word == "folder" else pathlib.Path(what).unlink(missing_ok=True)
        os.rename(what + ".away", what)


@pytest.mark.parametrize("change", [*WRONG, *ALIKE])
def test_what_is_wrong(start, check, change):
    *lines, last = change.split("|")
    if last.split()[0] not in ("env", "semaphore", "mode", *INSTEAD):
        lines.append(last)
    with start("ptz", *lines), changed(last) as env:
        bad = "\n".join(bad_lines(check(env=env)))
    said = WRONG.get(change, "")
    assert re.fullmatch(said + ".*" * (said != ""), bad) and "{" not in bad and ("seed" in bad) == ("seed" in said), bad


def test_what_is_no_fault_of_a_model(start, check):
    """A full disk, a lock."""
    with start("dome"):
        room, folder = os.statvfs(SIDE), os.open(SIDE, os.O_RDONLY)
        (SIDE / "filler").write_bytes(bytes(room.f_bavail * room.f_bsize))
        assert ["0 bytes are left" in line for line in bad_lines(check())] == [True]
        (SIDE / "filler").unlink()
        fcntl.flock(folder, fcntl.LOCK_EX)
        assert ["somebody holds the lock" in line for line in bad_lines(check())] == [True]
        os.close(folder)


def test_behind_a_web_server(start, check, pytestconfig):
    """The same as text, and nothing else, whatever it is asked: over the network nobody gets the camera's keys."""
    program = shutil.copy(pytestconfig.option.tool, "/usr/share/www/cgi-bin/camera-check.cgi")
    start_server(pytestconfig.option.emulator)
    with start("dome"), urllib.request.urlopen("http://127.0.0.1:8080/cgi-bin/camera-check.cgi") as reply:
        body = reply.read().decode()
        assert reply.headers["Content-Type"] == "text/plain" and "good  environment: SERVER_ADDR=127.0.0.1\n" in body
        assert bad_lines((body, "exit 0")) == []
        assert check("--record", env={"REQUEST_METHOD": "GET"})[0].startswith("good  version: ")
    os.unlink(program)


def read_all():
    """All that a camera answers, but for its clock."""
    def exchange(names):
        asked.append(start_request("GET", "&".join("req=" + name for name in names)).wait()[0])
        return asked[-1].partition("\r\n\r\n")[2].split("\r\n")[:-1]
    asked = []
    book.check(book.load(), book.Camera(book.load(), exchange))
    return re.sub("(UTCDateTime=).*", r"\1", "".join(asked))


SECRETS = [*(f"z_{name}=1234" for name in (
    "DDNS_PassWord", "wepkey1", "PSK", "pwd", "apikey", "privkey_text", "hash", "authmode", "cert", "token", "Login",
    "community")), "z_url=rtsp://me:1234@home/"]
NO_SECRETS = ["z_keyframe=7", "z_monkeys=3", "z_link=http://camera:80/@home", "z_mail=me@home", "z_user=http://me@home"]


@pytest.mark.parametrize("model", MODELS)
def test_a_recorded_camera_answers_alike(start, check, pytestconfig, tmp_path, model):
    """A camera in good health, with keys of every kind; without its secrets, unless they are asked for."""
    played, answers = tmp_path / "played.model", read_all
    if pytestconfig.option.emulator:
        answers = str  # the recordings tell; the reads would take half a minute
    names = ", ".join(line.partition("=")[0] for line in SECRETS)
    aside = f"camera-check: left out, as it looks like a secret: {names}; {len(SECRETS)} in all, --record --all takes"
    with start(model, *(f"key {line}" for line in (*SECRETS, *NO_SECRETS)), "alias system_ntp=system_hostname",
               "key system_ntp=hidden", "key z_text=\\n", "key system_hostname=\\\\a=b \\xe9", "key network_rtsp=below",
               "request system_info_firmwareversion=once", "key system_info_firmwareversion=kept",
               "request system_info_extendedmodelname=asked", "side ntpinterval=7"):
        assert bad_lines(check()) == []
        recorded, ending = check("--record", aside=aside + " them in\n")
        everything, before = check("--record", "--all")[0], answers()
    left = set(everything.split("\n")) - set(recorded.split("\n"))
    assert ending == "exit 0" and left == {f"key {line}" for line in SECRETS}
    played.write_text(recorded)
    with start(str(played)):
        assert check("--record")[0] == re.sub("# left out, .*\n", "", recorded), "something is lost, or out of order"
        assert answers() == before


def test_versions(check):
    assert re.fullmatch(rf"(?:(camera-check|{PROGRAM}:) 2[.\d]+, build \S+\n){{2}}", check("--version")[0])
    assert check("--version", CONFIGER)[0].endswith(": unknown\n")


def test_a_tree_that_is_empty(start, check):
    with start("dome", "no {audioin,capability,do,image,motion,network,system,tampering,videoin}"):
        assert check("--record")[1] == "exit 1" and "tree: it is empty" in check()[0]


# A read or a write, and what is told of it behind the keys of every request; with "#": the answer is an error.
EXPLAINED = {
    "General.UnitName": [r'key   system_hostname = "\x1b]0;owned"'],
    "VideoInput.1.h264.1.Bitrate": ['key   videoin_c0_s0_h264_ratecontrolmode = "vbr"',
                                    "key   videoin_c0_s0_h264_maxvbrbitrate: missing"],
    "AudioInput.Capabilities.EntityCount": ['key   capability_naudioin = "1"', 'set   (not sent) "audioin_c0_mute=0"'],
    "VideoInput.1.Brightness=40": [f'keep  image/c0/brightness in {VIDEO} (not written) "40"',
                                   'set   (not sent) "image_c0_brightness=100"',
                                   'set   (not sent) "image_c0_brightnesspercent=40"'],
    "VideoInput.1.Motion.ROI.2.MotionOnThreshold=25": [
        f'side  motion/c0/i1/window in {MOTION} = "0,0,1,1"',
        f'keep  motion/c0/i1/threshold in {MOTION} (not written) "25"',
        'set   (not sent) "motion_c0_win_i1_objsize=50"'],
    "VideoInput.1.h264.9.GopSize": [f'side  image/c0/s0/h264/gop in {VIDEO} = "30"'],
    "VideoInput.1.h264.1.Capabilities.MaxBitrate": [f"range c0 h264 in {CDF} = 20000 to 40000000"],
    "Network.1.StaticIpAddress": ["other SERVER_ADDR, the address at which the request came in"],
    "#VideoInput.1.Tampering.Enabled": [
        "key   tampering_c0_enable: not read, longer than the 3 characters that have room"],
    "#General.UnitName=a%0Ab": [
        r'set   refused, there is a line end in or nothing left of "system_hostname=a\nb"'],
    "#VideoInput.1.Storage.DeviceNum=1": [
        f"keep  storage/c0/devicenum in {SYSTEM}: fails, this user cannot write to the file"],
}


def test_what_a_request_looks_at(start, check):
    with start("dome", "no videoin_c0_s0_h264_maxvbrbitrate", "key tampering_c0_enable=1000", f"readonly {SYSTEM}",
               r"key system_hostname=\x1b]0;owned") as camera:
        for item, lines in EXPLAINED.items():
            name = item.lstrip("#")
            output, ending = check("--explain", name)
            told, head, answer = re.split("^(answer.*:\n)", output.partition(f" of {name}:\n")[2], flags=re.M)
            assert [line.strip() for line in told.splitlines()] == lines and ending == f"exit {int(item != name)}"
            assert head == ("answer, if configer takes what is set:\n" if "set   (not" in told else "answer:\n")
            assert answer.startswith("#error." if item != name else name.split("=")[0] + "="), answer
        sent, log = camera.log()
        assert log == [] and [line for line in sent if line.startswith("set ")] == []
    with start("dome", "fault configer refuse"):
        output, ending = check("--explain", "General.UnitName=Lobby")
        assert ending == "exit 1" and '  set   (not sent) "system_hostname=Lobby"\n        fails, configer' in output


def test_a_setter_that_somebody_adds(start, pytestconfig):
    """It is shown like the others, and no file changes."""
    program = pathlib.Path(pytestconfig.option.tool).parent / "tests/added_setter"
    if pytestconfig.option.emulator:
        pytest.skip("is built for the host")
    with start("dome"):
        assert Program([str(program)]).wait() == (f'  keep  ntpinterval in {SYSTEM} (not written) "77"\n', "", "exit 0")
