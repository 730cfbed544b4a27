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

  public static void main(String[] args) throws Exception {
    StringBuilder out = new StringBuilder();
    try (BufferedReader in = new BufferedReader(new FileReader(args[0], StandardCharsets.US_ASCII))) {
      for (String line; (line = in.readLine()) != null; ) {
        String[] f = line.split("\t", -1);
        String r = hex(f[0]), s = f.length > 1 ? hex(f[1]) : "";
        Pattern p;
        try {
          p = Pattern.compile(r);
        } catch (IllegalArgumentException e) {
          out.append("E\n");
          continue;
        }
        Matcher m = p.matcher(s);
        boolean found;
        try {
          found = m.find();
        } catch (StackOverflowError e) {
          out.append("X\n");
          continue;
        }
        if (!found) {
          out.append("N\n");
          continue;
        }
        out.append('M');
        for (int i = 0; i <= m.groupCount(); ++i) out.append(' ').append(m.start(i)).append(' ').append(m.end(i));
        out.append('\n');
      }
    }
    System.out.print(out);
  }
}
