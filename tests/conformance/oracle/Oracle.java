// Differential-test oracle: java.util.regex (see README.md). Run as a
// single-file program: java Oracle.java CASES
import java.io.BufferedReader;
import java.io.FileReader;
import java.nio.charset.StandardCharsets;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

public class Oracle {
  static String hex(String h) {
    byte[] b = new byte[h.length() / 2];
    for (int i = 0; i < b.length; ++i) b[i] = (byte) Integer.parseInt(h.substring(2 * i, 2 * i + 2), 16);
    return new String(b, StandardCharsets.UTF_8);
  }

  // UTF-8, with a lone surrogate as its own three bytes (as Python's surrogatepass).
  static String hexOf(String s) {
    StringBuilder h = new StringBuilder();
    for (int i = 0; i < s.length(); ) {
      final int cp = s.codePointAt(i);
      i += Character.charCount(cp);
      final byte[] bytes;
      if (cp >= 0xD800 && cp <= 0xDFFF)
        bytes = new byte[] {(byte) (0xE0 | (cp >> 12)), (byte) (0x80 | ((cp >> 6) & 0x3F)), (byte) (0x80 | (cp & 0x3F))};
      else
        bytes = new String(Character.toChars(cp)).getBytes(StandardCharsets.UTF_8);
      for (byte b : bytes) h.append(String.format("%02x", b & 0xff));
    }
    return h.toString();
  }

  public static void main(String[] args) throws Exception {
    StringBuilder out = new StringBuilder();
    try (BufferedReader in = new BufferedReader(new FileReader(args[0], StandardCharsets.US_ASCII))) {
      for (String line; (line = in.readLine()) != null; ) {
        String[] f = line.split("\t", -1);
        String r = hex(f[0]), s = f.length > 1 ? hex(f[1]) : "";
        String t = f.length > 2 ? hex(f[2]) : "", split = f.length > 3 ? hex(f[3]) : "";
        Pattern p;
        try {
          p = Pattern.compile(r);
        } catch (IllegalArgumentException e) {
          out.append("E\n");
          continue;
        }
        Matcher m = p.matcher(s);
        final int caseStart = out.length();
        try {
          if (!m.find()) {
            out.append('N');
          } else {
            out.append('M');
            for (int i = 0; i <= m.groupCount(); ++i) out.append(' ').append(m.start(i)).append(' ').append(m.end(i));
          }
          if (!t.isEmpty()) {
            try {
              out.append("\tR").append(hexOf(p.matcher(s).replaceAll(t)));
            } catch (IllegalArgumentException | IndexOutOfBoundsException e) {
              out.append("\tRE");
            }
          }
          if (!split.isEmpty()) {
            String[] items = p.split(s);
            out.append("\tS").append(items.length).append(':');
            for (int i = 0; i < items.length; ++i) out.append(i > 0 ? "," : "").append(hexOf(items[i]));
          }
        } catch (StackOverflowError e) {
          out.setLength(caseStart);
          out.append("X");
        }
        out.append('\n');
      }
    }
    System.out.print(out);
  }
}
