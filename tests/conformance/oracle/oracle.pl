#!/usr/bin/perl
# Differential-test oracle: Perl's own regex engine (see README.md).
use strict;
use warnings;
no warnings;
binmode STDOUT;

sub hex_of { my $t = shift; utf8::encode($t); return unpack('H*', $t); }
# A character offset in UTF-16 code units: a character beyond U+FFFF is two.
sub units { my ($t, $i) = @_; my $p = substr($t, 0, $i); return $i + ($p =~ tr/\x{10000}-\x{10FFFF}//); }

open(my $in, '<', $ARGV[0]) or die "cannot read $ARGV[0]";
while (my $line = <$in>) {
  chomp $line;
  my ($r, $s, $t, $split) = map { my $x = pack('H*', $_); utf8::decode($x); $x } split /\t/, $line, -1;
  $s = '' unless defined $s;
  my $re = eval { qr/$r/ };
  if (!defined $re) { print "E\n"; next; }
  my @out;
  if ($s =~ $re) {
    @out = ('M');
    for my $i (0 .. $#+) {
      if (defined $-[$i]) { push @out, units($s, $-[$i]), units($s, $+[$i]); } else { push @out, -1, -1; }
    }
  } else {
    @out = ('N');
  }
  my $answer = join(' ', @out);
  if (defined $t && $t ne '') {
    # The template is Perl's own replacement text, interpolated as by s///.
    my $code = 'qq{' . $t . '}';
    my $replaced = $s;
    my $ok = eval { $replaced =~ s/$re/$code/gee; 1 };
    $answer .= $ok ? "\tR" . hex_of($replaced) : "\tRE";
  }
  if (defined $split && $split ne '') {
    my @items = map { defined $_ ? $_ : '' } split($re, $s);
    $answer .= "\tS" . scalar(@items) . ':' . join(',', map { hex_of($_) } @items);
  }
  print $answer, "\n";
}
