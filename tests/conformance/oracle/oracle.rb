# Differential-test oracle: Ruby's own regex engine (see README.md); the
# first match only (replacements and splits are not asked of it).
def units(s, i)
  prefix = s[0, i]
  i + prefix.each_char.count { |c| c.ord > 0xFFFF }
end

File.foreach(ARGV[0], mode: 'rb') do |line|
  fields = line.chomp.split("\t", -1)
  regex, subject = fields[0, 2].map { |h| [h || ''].pack('H*').force_encoding('UTF-8') }
  begin
    re = Regexp.new(regex)
  rescue RegexpError, ArgumentError
    puts 'E'
    next
  end
  m = re.match(subject)
  if m.nil?
    puts 'N'
  else
    spans = (0...m.size).map { |g| m.begin(g) ? "#{units(subject, m.begin(g))} #{units(subject, m.end(g))}" : '-1 -1' }
    puts "M #{spans.join(' ')}"
  end
end
