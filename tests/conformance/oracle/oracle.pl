#!/usr/bin/perl
# Differential-test oracle: Perl's own regex engine (see README.md).
use strict;
use warnings;
no warnings;
binmode STDOUT;
open(my $in, '<', $ARGV[0]) or die "cannot read $ARGV[0]";
while (my $line = <$in>) {
  chomp $line;
  my ($r, $s) = map { my $t = pack('H*', $_); utf8::decode($t); $t } split /\t/, $line, -1;
  $s = '' unless defined $s;
  my $re = eval { qr/$r/ };
  if (!defined $re) { print "E\n"; next; }
  if ($s =~ $re) {
    my @out = ('M');
    for my $i (0 .. $#+) {
      if (defined $-[$i]) { push @out, $-[$i], $+[$i]; } else { push @out, -1, -1; }
    }
    print join(' ', @out), "\n";
  } else {
    print "N\n";
  }
}
