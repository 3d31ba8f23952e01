"""The generator refuses a faulty description, and says where."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

GENERATOR = pathlib.Path(__file__).parents[2] / "src" / "bmdataspec" / "generate.py"
FIRST = "packet 1 a 1.0 (8 bits)\n    x u8\n"

# What follows the two lines of FIRST, the line at fault, and part of the message.
FAULTS = [
    ("    y u65", 3, "1 to 64 bits"),
    ("    y f16", 3, "expected: NAME TYPE"),
    ("    x u8", 3, "a second field x"),
    ("    end u8", 3, "use the name end"),
    ("    field_3..4 u8", 3, "field_3 is field number 2"),
    ("    s sequence max 4\n        y u8\n    z u8", 5, "nothing can follow a sequence"),
    ("    s sequence max 4\n        y u8[2]", 4, "no array"),
    ("    s sequence max 4", 1, "has no field"),
    ("packet 1 b 2.0", 3, "kind number 1 is taken"),
    ("packet 3 b 2.0 (0 bits)", 3, "kind number 2 is unused"),
    ("packet 2 a 2.0", 3, "the name a is taken"),
    ("packet 2 b 1.0", 3, "versions 0, 1"),
    ("packet 2 b 1.1", 3, "must extend a"),
    ("packet 2 b 2.0 extends a", 3, "no older version"),
    ("packet 2 b 65536.0", 3, "65535"),
    ("    reserved 1", 1, "a states 8 bits, but its fields add up to 9 bits"),
    ("packet 2 b 1.1 (16 bits) extends a\n    y u7", 3, "b states 16 bits, but its fields add up to 15 bits"),
    ("packet 2 b 2.0 (8 + 4n bits)\n    x u7\n    s sequence max 4\n        y u4", 3, "up to 7 + 4n bits"),
    ("packet 2 b 2.0 (8 + 4n bits)\n    x u8\n    s sequence max 4\n        y u3", 3, "up to 8 + 3n bits"),
    ("packet 2 b 2.0 (8 bits)\n    x u8\n    s sequence max 4\n        y u4", 3, "up to 8 + 4n bits"),
    ("packet 2 b 2.0\n    x u8", 3, "b states no size"),
]


class Generator(unittest.TestCase):
    def refusal(self, folder, text):
        """Generates from `text`, expects a refusal that writes nothing, and returns the description and the message."""
        description, output = pathlib.Path(folder, "x.packets"), pathlib.Path(folder, "out")
        description.write_text(text)
        run = subprocess.run([sys.executable, GENERATOR, output, description], capture_output=True, text=True)
        self.assertEqual(run.returncode, 1)
        self.assertFalse(output.exists())
        return description, run.stderr

    def test_refuses_faults_with_file_and_line_and_writes_nothing(self):
        for text, line, message in FAULTS:
            with self.subTest(text), tempfile.TemporaryDirectory() as folder:
                description, message_given = self.refusal(folder, FIRST + text)
                self.assertIn(f"{description}:{line}: ", message_given)
                self.assertIn(message, message_given)

    def test_blames_a_wrong_width_on_its_own_kind_not_on_a_lower_numbered_kind_that_extends_it(self):
        with tempfile.TemporaryDirectory() as folder:
            text = "packet 2 a 1.0 (8 bits)\n    x u7\npacket 1 b 1.1 (16 bits) extends a\n    y u8\n"
            description, message_given = self.refusal(folder, text)
            self.assertIn(f"{description}:1: a states 8 bits, but its fields add up to 7 bits", message_given)


unittest.main()
