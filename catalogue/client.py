"""A client of param.cgi for driver teams to read, to take along or to translate: this file, parameters.json beside it,
and Python's standard library. docs/parameters.md tells why it does what it does; script/conform is made of it.

    client = Client("http://USER:PASSWORD@ADDRESS/cgi-bin/param.cgi")
    client.read(["General.UnitName", "Network.1.Dhcp"])     {NAME: Answer(value, error)}, one of the two is None
    client.write({"General.UnitName": "Front door"})        the same

In every text one character is one byte (latin-1)."""
import collections
import functools
import http.client
import io
import itertools
import json
import pathlib
import re
import time
import urllib.error
import urllib.parse
import urllib.request

BOOK = json.loads((pathlib.Path(__file__).resolve().parent / "parameters.json").read_text())
LIMITS = {name: limit["max"] for name, limit in BOOK["limits"].items()}
DRIVER_PATIENCE = BOOK["timeouts"]["driver"]["seconds"]
REPLY_ROOM = 1 << 16  # bytes: what is longer is no reply of param.cgi

# Two parameters that every camera has: one that the program knows by itself, one that its settings tell.
CONSTANT, SETTING = "General.Brand.CompanyName", "General.Brand.ModelName"

ALONE = {re.sub(r"\{\w+\}", "%d", record["name"]) for record in BOOK["parameters"] if record["type"].get("of") == "xml"}

# The program's words for an item.
NOT_SUPPORTED, READ_ONLY, REFUSED, FAILED = (message["says"][0] for message in BOOK["messages"][:4])

# What comes later in a body because of what comes earlier: each name ends in one of these words, all others stand in
# front. An interval that is written switches the clock to the time server, a mode that is written forgets the interval.
ORDER = ("PollInterval", "Mode=manual", "GopSize", "BitRateModePriority", "MotionOnThreshold", "MotionOffThreshold",
         "Sensitivity", "Enabled")
WINDOW_SWITCH = re.compile(r"VideoInput\.(\d+)\.Motion\.ROI\.\d+\.Enabled")

Answer = collections.namedtuple("Answer", "value error")
# The type and the text of a reply, and what the program printed in front of it all.
Reply = collections.namedtuple("Reply", "kind text front")


class Trouble(Exception):
    """A request that got no reply of the program: no connection, no time, another status than 200, too much text."""


def printable(text):
    """A text from a camera as it may be shown: nothing in it moves a cursor or begins a line."""
    return re.sub(r"[^ -~]", lambda match: f"\\x{ord(match[0]):02x}" if match[0] < "\u0100" else "?", text)


# Reading.

def is_alone(name):
    """Whether a parameter answers XML, which takes the names from all that follow in its reply."""
    return re.sub(r"\.\d+(?=\.)", ".%d", name) in ALONE


def batches(names):
    """Names for one read each: seven always fit, whatever they are."""
    names, room = list(dict.fromkeys(names)), LIMITS["items"]
    plain = [name for name in names if not is_alone(name)]
    return [plain[i:i + room] for i in range(0, len(plain), room)] + [[name] for name in names if is_alone(name)]


def take_apart(kind, text):
    """The reply that a web server makes of what the program prints. When a service of the camera fails, its client's
    words come first, and a server takes them, or the header behind them, for a part of the text."""
    found = re.match(r"([^\r]*)Content-type: (text/[a-z]+)\r\n\r\n", text)
    return Reply(found[2], text[found.end():], found[1]) if found else Reply(kind, text, "")


def whole_lines(text):
    """The lines of a reply, without the last one when that was cut off."""
    return text.split("\r\n")[:-1]


def error_of(line):
    """The name and the message of an error line, or two times None."""
    found = re.fullmatch(r"#error\.([^=]*)=501:(.*)", line, re.DOTALL)
    return found.groups() if found else (None, None)


def take_read(names, lines):
    """What the lines of a reply say of each of the names that they answer, and those that say something else."""
    answers, others = {}, []
    for line in lines:
        wrong, message = error_of(line)
        name, found, value = line.partition("=")
        if wrong in names:
            answers.setdefault(wrong, Answer(None, message))
        elif found and name in names:
            answers.setdefault(name, Answer(value, None))
        elif is_alone(names[0]) and not answers:
            answers[names[0]] = Answer(line, None)
        else:
            others.append(line)
    return answers, others


# Writing.

def rank(pair):
    name, value = pair
    word = name.rpartition(".")[2]
    word += f"={value}" if word == "Mode" else ""
    return ORDER.index(word) + 1 if word in ORDER else 0, name if word == "Enabled" else ""


def fits(pairs):
    """Whether one body can carry these. The program takes each value from the first place where the name stands."""
    lines = [f"{name}={value}\r\n" for name, value in pairs]
    body, starts = "".join(lines), itertools.accumulate(map(len, lines), initial=0)
    return (len(pairs) <= LIMITS["items"] and len(body) <= LIMITS["body"]
            and all(body.find(name) == start for (name, _), start in zip(pairs, starts)))


def bodies(values):
    """Pairs for one write each, in order. The motion switches of an input, of which the last request decides whether it
    watches at all, stay together; those of another input go elsewhere."""
    found = []
    for switch, pairs in itertools.groupby(sorted(values.items(), key=rank),
                                           lambda pair: WINDOW_SWITCH.sub(r"\1", pair[0])
                                           if WINDOW_SWITCH.fullmatch(pair[0]) else None):
        found.append([])
        for pair in pairs:
            if switch is None and not fits(found[-1] + [pair]):
                found.append([])
            found[-1].append(pair)
    return [pairs for pairs in found if pairs]


def encode(value):
    """A value as it travels: what looks like %41 would be decoded on its way to the camera."""
    if "\r" in value or "\n" in value:
        raise ValueError("a value has one line")
    return value.replace("%", "%25")


def take_write(pairs, lines):
    """The same of a write. Done is only what is told back as it was sent."""
    answers, others = {}, []
    for line in lines:
        wrong, message = error_of(line)
        name = line.partition("=")[0]
        if wrong in dict(pairs):
            answers.setdefault(wrong, Answer(None, message))
        elif line in [f"{name}={value}" for name, value in pairs]:
            answers.setdefault(name, Answer(dict(pairs)[name], None))
        else:
            others.append(line)
    return answers, others


# HTTP.

class TimelyStream(io.RawIOBase):
    """What a socket brings. Every read has what is left of the request's time: a server that sends a byte now and then
    does not hold anybody for ever."""

    def __init__(self, sock, end):
        self.sock, self.stream, self.end = sock, sock.makefile("rb", buffering=0), end

    def readable(self):
        return True

    def readinto(self, room):
        left = self.end - time.monotonic()
        if left <= 0:
            raise TimeoutError("timed out")
        self.sock.settimeout(left)
        return self.stream.readinto(room)

    def close(self):
        self.stream.close()
        super().close()


class TimelyResponse(http.client.HTTPResponse):
    def __init__(self, end, sock, *arguments, **options):
        super().__init__(sock, *arguments, **options)
        self.fp.close()
        self.fp = io.BufferedReader(TimelyStream(sock, end))


class Timely:
    """A connection whose time counts from its beginning to the end of the reply."""

    def __init__(self, *arguments, **options):
        super().__init__(*arguments, **options)
        self.response_class = functools.partial(TimelyResponse, time.monotonic() + self.timeout)


class HttpConnection(Timely, http.client.HTTPConnection):
    pass


class HttpsConnection(Timely, http.client.HTTPSConnection):
    pass


class HttpHandler(urllib.request.HTTPHandler):
    def http_open(self, request):
        return self.do_open(HttpConnection, request)


class HttpsHandler(urllib.request.HTTPSHandler):
    def https_open(self, request):
        return self.do_open(HttpsConnection, request)


class NoRedirect(urllib.request.HTTPRedirectHandler):
    """A write that is sent elsewhere would become a read. Where it would go is not looked at, either."""

    def http_error_302(self, *_):
        return None

    http_error_301 = http_error_303 = http_error_307 = http_error_308 = http_error_302


class Client:
    def __init__(self, url, patience=DRIVER_PATIENCE):
        """The patience is that of a request, in seconds."""
        parts = urllib.parse.urlsplit(url)
        self.url, self.patience = parts._replace(netloc=parts.netloc.rpartition("@")[2]).geturl(), patience
        passwords = urllib.request.HTTPPasswordMgrWithDefaultRealm()
        if parts.username is not None:
            passwords.add_password(None, self.url, urllib.parse.unquote(parts.username),
                                   urllib.parse.unquote(parts.password or ""))
        self.opener = urllib.request.build_opener(HttpHandler, HttpsHandler, NoRedirect,
                                                  urllib.request.HTTPBasicAuthHandler(passwords),
                                                  urllib.request.HTTPDigestAuthHandler(passwords))
        self.others = []  # lines of replies that answer nothing

    def exchange(self, query="", body=None):
        """One request: a write if it has a body. A write that got no reply may have been carried out."""
        request = urllib.request.Request(self.url + query, None if body is None else body.encode("latin-1"))
        try:
            with self.opener.open(request, timeout=self.patience) as reply:
                text = reply.read(REPLY_ROOM + 1).decode("latin-1")
                if len(text) > REPLY_ROOM:
                    raise Trouble(f"the reply is longer than {REPLY_ROOM} bytes")
                if reply.length:  # what http.client is still owed of the header's Content-Length
                    raise Trouble(f"no whole reply: {reply.length} bytes of those that its header promises do not come")
                return take_apart(reply.headers.get("Content-Type", ""), text)
        except urllib.error.HTTPError as error:
            error.close()
            raise Trouble(f"the web server answers {error.code} {error.reason}") from error
        except TimeoutError as error:
            raise Trouble(f"no whole reply within {self.patience:g} s") from error
        except (OSError, http.client.HTTPException) as error:
            is_late = isinstance(getattr(error, "reason", None), TimeoutError)
            raise Trouble(f"no whole reply within {self.patience:g} s" if is_late
                          else f"{getattr(error, 'reason', None) or error!r}") from error
        except UnicodeError:
            raise  # a name of the caller's that no address can hold
        except (ValueError, IndexError) as error:
            raise Trouble("the web server asks for a login that this client does not know") from error

    def ask(self, names):
        """One read, of what one reply can carry."""
        reply = self.exchange("?" + "&".join("req=" + name for name in names))
        answers, others = take_read(names, whole_lines(reply.text))
        self.others += others
        return answers

    def read(self, names):
        """All the names. One that a reply leaves out is asked for once more, alone; Answer(None, None) was left out
        again."""
        answers = {}
        for batch in batches(names):
            answers |= self.ask(batch)
            for name in batch:
                if name not in answers:
                    answers |= {name: Answer(None, None)} | self.ask([name])
        return {name: answers[name] for name in names}

    def write(self, values):
        """All the values, by name, in the order in which they have to be sent. Nothing is sent twice: what got no
        answer, or one that is not to be believed, is Answer(None, None), and has to be read."""
        answers = {}
        for pairs in bodies({name: encode(value) for name, value in values.items()}):
            reply = self.exchange(body="".join(f"{name}={value}\r\n" for name, value in pairs))
            found, others = take_write(pairs, whole_lines(reply.text))
            self.others += others
            if "write socket " in reply.front:  # the daemon took nothing of something, whatever the lines say
                found = {name: answer for name, answer in found.items() if answer.error}
            for name, _ in pairs:
                answer = found.get(name, Answer(None, None))
                answers[name] = answer if answer.value is None else Answer(values[name], None)
        return answers

    def has_settings(self):
        """Whether the camera's settings can be read at all. While its configuration daemon starts again they cannot:
        every parameter that needs it is an internal error then, which passes; ask again in some seconds."""
        return self.ask([SETTING]).get(SETTING, Answer(None, FAILED)).error != FAILED
