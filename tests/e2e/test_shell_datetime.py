"""DATE and TIME end to end: the argument or a typed reply, in the field
order of countries 1 and 49, their prompts and messages, and what the DOS
clock holds afterwards."""
import re
import unittest
from shell_session import ShellTest, BANNER

CLOCK = ("--clock", "2001-12-25T10:00:00")   # a Tuesday
DATE_PROMPT = {1: "\r\nEnter new date (mm/dd/yyyy): ", 49: "\r\nEnter new date (dd.mm.yyyy): "}
TIME_PROMPT = "\r\nEnter new time: "


def hundredths_hidden(text):
    """The clock runs on while the shell works: its hundredths are not compared."""
    return re.sub(r"(\d\d:\d\d:\d\d)\.\d\d", r"\1.hh", text)


class DateTimeTest(ShellTest):
    def transcript(self, lines, country=1):
        r = self.shell(lines, options=CLOCK + ("--country", str(country)))
        self.assertTrue(r.text.startswith(BANNER + "C>"), r.text)
        return hundredths_hidden(r.text[len(BANNER):])

    def test_date_arguments(self):
        cases = [
            (1, "date 1-2-00", "Sun 01/02/2000", True),
            (1, "date 12/25/80", "Thu 12/25/1980", True),
            (1, "date 12.31.1999", "Fri 12/31/1999", True),
            (1, "date 12/25/80xyz", "Thu 12/25/1980", True),      # text after the year is ignored
            (1, "date 2/29/2004", "Sun 02/29/2004", True),
            (49, "date 25.12.00", "Mon 12/25/2000", True),
            (49, "date 1-2-2003", "Sat 02/01/2003", True),
            (1, "date 12/25/1979", "Tue 12/25/2001", False),     # a four-digit year before 1980
            (1, "date 12/25/2100", "Tue 12/25/2001", False),     # DOS refuses it
            (1, "date 12 25 80", "Tue 12/25/2001", False),       # blanks are no separators
            (1, "date 2/30/2004", "Tue 12/25/2001", False),
            (1, "date 13/1/2000", "Tue 12/25/2001", False),
            (1, "date 1/257/2000", "Tue 12/25/2001", False),     # not day 1: no such day
            (1, "date 257/1/2000", "Tue 12/25/2001", False),
            (1, "date 1/2/200", "Tue 12/25/2001", False),
            (1, "date 12/25/", "Tue 12/25/2001", False),         # no year, rather than 2000
            (49, "date 12/25/80", "Tue 12/25/2001", False),      # day first: no month 25
        ]
        for country, line, shown, valid in cases:
            with self.subTest(line=line, country=country):
                text = self.transcript([line, "", "date", ""], country)
                invalid = "invalid date" + DATE_PROMPT[country] + "\r\n"
                self.assertTrue(text.startswith("C>" + line + "\r\n" + ("" if valid else invalid)), text)
                self.assertIn("C>date\r\nCurrent date is " + shown + DATE_PROMPT[country], text)

    def test_date_prompt_and_replies(self):
        for country, first, good, shown in ((1, "12-32-2000", "3/4/05", "Fri 03/04/2005"),
                                            (49, "32.12.2000", "3.4.05", "Sun 04/03/2005")):
            with self.subTest(country=country):
                prompt = DATE_PROMPT[country]
                text = self.transcript(["date", first, good, "date", ""], country)
                self.assertEqual(text, "C>date\r\nCurrent date is Tue 12/25/2001" + prompt + first + "\r\n"
                                 "invalid date" + prompt + good + "\r\n\r\n"
                                 "C>date\r\nCurrent date is " + shown + prompt + "\r\n\r\nC>")

    def test_time_arguments(self):
        cases = [
            ("time 13:45", "13:45:00"),
            ("time 10", "10:00:00"),
            ("time 1:45p", "13:45:00"),
            ("time 12:30p", "12:30:00"),
            ("time 12:30a", "12:30:00"),
            ("time 1:2:3", "01:02:03"),
            ("time 23.59.58", "23:59:58"),
            ("time 9 :05", "09:05:00"),
            ("time 10:30 pm", "22:30:00"),    # the argument check joins the words
            ("time 10-30", None),             # the minus is no time separator
            ("time 25:00", None),
            ("time 10:60", None),
            ("time 257:00", None),            # not one o'clock: no such hour
            ("time 1:2:3.256", None),
            ("time 1x", None),
            ("time a", None),                 # no hour at all, rather than midnight
            ("time 10:", None),
            ("time 1 2", None),               # one argument, joined, with a bad suffix
        ]
        for country in (1, 49):
            for line, shown in cases:
                with self.subTest(line=line, country=country):
                    # An invalid time takes an empty reply first.
                    text = self.transcript([line] + ([] if shown else [""]) + ["time", ""], country)
                    head = "C>" + line + "\r\n" + ("" if shown else "invalid time" + TIME_PROMPT + "\r\n")
                    self.assertTrue(text.startswith(head + "\r\nC>time\r\nCurrent time is "), text)
                    if shown:
                        self.assertIn("Current time is " + shown + ".hh", text)

    def test_time_prompt_and_replies(self):
        text = self.transcript(["time", "abc", "9:15", "time", "", "time /x", "", "time 1 .5", ""])
        self.assertEqual(text, "C>time\r\nCurrent time is 10:00:00.hh" + TIME_PROMPT + "abc\r\n"
                         "invalid time" + TIME_PROMPT + "9:15\r\n\r\n"
                         "C>time\r\nCurrent time is 09:15:00.hh" + TIME_PROMPT + "\r\n\r\n"
                         "C>time /x\r\nbad switch - /xinvalid time" + TIME_PROMPT + "\r\n\r\n"
                         "C>time 1 .5\r\ntoo many parameters - .5invalid time" + TIME_PROMPT + "\r\n\r\nC>")

    def test_in_a_batch_file(self):
        # A bad value waits for a typed reply.
        self.write("T.BAT", "@echo off\r\ndate 2/30/2004\r\ntime 11:12\r\necho set\r\n")
        text = self.transcript(["t", "2/3/2004", "date", "", "time", ""])
        self.assertEqual(text, "C>t\r\n\r\ninvalid date" + DATE_PROMPT[1] + "2/3/2004\r\nset\r\n"
                         "C>date\r\nCurrent date is Tue 02/03/2004" + DATE_PROMPT[1] + "\r\n\r\n"
                         "C>time\r\nCurrent time is 11:12:00.hh" + TIME_PROMPT + "\r\n\r\nC>")


if __name__ == "__main__":
    unittest.main()
